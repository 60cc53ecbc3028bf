// What the lab's page and its engine workers (worker.js) say to each other.
// The page asks with ask(); the worker answers each request once, in the
// order they came, with answer(). Every request carries an id, and every
// reply names the id and the kind of the request it answers, a failure
// included, so that the page matches replies to requests by id alone.
//
// Requests, {id, kind, ...}:
//   engine {source}          loads the engine module from its text; the
//                            first request to a worker
//   play   {options, n}      the engine's play(options, n)
//   recall {options, copy, picture, marks}
//                            the engine's recall(options, copy, picture);
//                            with marks, also train(options)'s flips
//   begin  {options}         begins a sweep (sweepBegin)
//   run    {first, count}    runs trials first.. of the sweep begun (sweepRun)
//   point  {answers, firstSeed, count}
//                            the trials of one point, picture by picture
//                            (sweepPoint)
// In play's and recall's options, and begin's, the pictures may be given as
// their cells (cells, rows, columns): the worker's engine makes the picture
// file of them, off the page's thread.
//
// Replies, {id, request, kind, ...}, id and request (its kind) naming the
// request answered:
//   ready  {}                    to engine
//   trace  {trace, flips, ms}    to play and recall; flips only with marks
//   begun  {}                    to begin
//   piece  {first, count, piece, ms}  to run: the piece of the table the
//                                trials added, and how long they took
//   trials {trials}              to point
//   error  {message, field}      to any request that failed: the engine
//                                refused it (field: the key of the field
//                                at fault, where it names one), or did not
//                                load
//   progress {done, total, what} before the reply to a long request, any
//                                number of times: how far it is (what, if
//                                given, names the part under way); it
//                                answers nothing, the reply still comes

export const requestKinds = ["engine", "play", "recall", "begin", "run", "point"];
export const replyKinds = ["ready", "trace", "begun", "piece", "trials", "error", "progress"];

let lastId = 0;

// What the page side keeps of each worker it asked: the requests not yet
// answered, by id, and whether the worker has failed.
const clients = new WeakMap();

function clientOf(worker) {
  let client = clients.get(worker);
  if (client) return client;
  client = { pending: new Map(), failed: null };
  clients.set(worker, client);
  worker.addEventListener("message", (e) => {
    const reply = e.data;
    const waiting = client.pending.get(reply.id);
    // A reply whose request is not waiting was given up with the worker.
    if (!waiting) return;
    if (reply.kind === "progress") {
      if (waiting.progress) waiting.progress(reply);
      return;
    }
    client.pending.delete(reply.id);
    waiting.resolve(reply);
  });
  // A worker whose script failed, or that threw outside a request, answers
  // nothing more: every request waiting, and every later one, fails.
  worker.addEventListener("error", (e) => {
    client.failed = new Error(e.message || "it could not start");
    for (const waiting of client.pending.values()) waiting.reject(client.failed);
    client.pending.clear();
  });
  return client;
}

// Page side: sends worker a request of kind with fields; resolves to the
// reply that names it (an error reply included), and rejects when the
// worker itself fails. progress, if given, is called with each progress
// message that comes before the reply.
export function ask(worker, kind, fields = {}, progress = null) {
  if (!requestKinds.includes(kind)) throw new Error("no such request to a worker: " + kind);
  const client = clientOf(worker);
  if (client.failed) return Promise.reject(client.failed);
  const id = ++lastId;
  return new Promise((resolve, reject) => {
    client.pending.set(id, { resolve, reject, progress });
    worker.postMessage({ ...fields, id, kind });
  });
}

// Worker side: the reply of kind with fields to request, ready to post.
export function answer(request, kind, fields = {}) {
  if (!replyKinds.includes(kind)) throw new Error("no such reply from a worker: " + kind);
  return { ...fields, id: request.id, request: request.kind, kind };
}
