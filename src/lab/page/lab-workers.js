// pat2d-lab's engine workers, page side: starting one (worker.js, with an
// engine of its own), and the client of the recall view's recording worker,
// which holds one request at a time, lets the latest request made meanwhile
// take the place of the others, and marks the lab busy while it records:
// past half a second, the player's busy line says what is being done, for
// how long, and how far where the worker tells.
import { $ } from "../../common/page/base.js";
import { ask } from "./protocol.js";

// The URL of the workers' script, made once for the page's lifetime.
let workerScriptUrl = null;

// Starts a worker (worker.js) and asks it to load the engine module's text;
// a failure to load is told by the replies to the requests that follow.
export function startEngineWorker() {
  if (workerScriptUrl === null) {
    workerScriptUrl = URL.createObjectURL(new Blob([$("workerSource").textContent],
      { type: "text/javascript" }));
  }
  const w = new Worker(workerScriptUrl);
  ask(w, "engine", { source: $("engineSource").textContent }).catch(() => {});
  return w;
}

// The recording worker: one request at a time is with it; a request made
// meanwhile waits, and a later one takes its place.
const recorder = {
  worker: null,
  busy: false,    // a request is with the worker
  waiting: null,  // { kind, fields, what, resolve } to send next, or null
  what: "",       // what the request with the worker does, in words
  since: 0,       // performance.now() when it was sent
  progress: null, // the last progress message of that request, or null
  timer: 0,       // the busy line's clock, while busy
};

const sayAfterMs = 500;

// The busy line: what the recording worker does, once it has taken half a
// second; empty while it is idle.
function sayBusy() {
  const ms = performance.now() - recorder.since;
  const show = recorder.busy && ms >= sayAfterMs;
  const p = recorder.progress;
  const what = !show ? "" : recorder.what + (p && p.total > 0
    ? (p.what ? ", " + p.what : "") + ": " + Math.floor((100 * p.done) / p.total) + " %"
    : "") + "\u2026";
  // The words are said to assistive technology when they change, the clock not.
  if ($("busyWhat").textContent !== what) $("busyWhat").textContent = what;
  $("busyTime").textContent = show ? (ms / 1000).toFixed(ms < 10000 ? 1 : 0) + " s" : "";
  $("busy").title = show ? $("busy").textContent : "";
}

// Marks the lab busy while the worker records, for assistive technology
// and for tests that wait for the drawing, and runs the busy line's clock.
function showBusy(busy) {
  document.querySelector("main.lab").setAttribute("aria-busy", String(busy));
  clearInterval(recorder.timer);
  recorder.timer = busy ? setInterval(sayBusy, 250) : 0;
  sayBusy();
}

// Sends the waiting request to the worker; when its reply comes, resolves
// it, or, if another request waits by then, resolves it to null and sends
// that one.
function sendWaiting() {
  const { kind, fields, what, resolve } = recorder.waiting;
  recorder.waiting = null;
  recorder.busy = true;
  recorder.what = what;
  recorder.since = performance.now();
  recorder.progress = null;
  showBusy(true);
  ask(recorder.worker, kind, fields, (p) => { recorder.progress = p; })
    .catch((e) => ({ kind: "error", message: "The engine's worker failed: " + e.message }))
    .then((reply) => {
      recorder.busy = false;
      if (recorder.waiting) {
        resolve(null);
        sendWaiting();
      } else {
        showBusy(false);
        resolve(reply);
      }
    });
}

// Starts the recording worker, once, before the first record().
export function startRecorder() {
  recorder.worker = startEngineWorker();
}

// Whether a request is with the recording worker.
export function recording() {
  return recorder.busy;
}

// Asks the recording worker for a request of kind "play" or "recall" with
// fields (protocol.js), what it does said in words for the busy line;
// resolves to its reply, trace or error, or to null when a later request
// took its place.
export function record(kind, fields, what) {
  return new Promise((resolve) => {
    if (recorder.waiting) recorder.waiting.resolve(null);
    recorder.waiting = { kind, fields, what, resolve };
    if (!recorder.busy) sendWaiting();
  });
}
