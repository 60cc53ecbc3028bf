// pat2d-lab's engine workers, page side: starting one (worker.js, with an
// engine of its own), and the client of the recall view's recording worker,
// which holds one request at a time, lets the latest request made meanwhile
// take the place of the others, and marks the lab busy while it records.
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
  waiting: null,  // { kind, fields, resolve } to send next, or null
};

// Marks the lab busy while the worker records, for assistive technology
// and for tests that wait for the drawing.
function showBusy(busy) {
  document.querySelector("main.lab").setAttribute("aria-busy", String(busy));
}

// Sends the waiting request to the worker; when its reply comes, resolves
// it, or, if another request waits by then, resolves it to null and sends
// that one.
function sendWaiting() {
  const { kind, fields, resolve } = recorder.waiting;
  recorder.waiting = null;
  recorder.busy = true;
  showBusy(true);
  ask(recorder.worker, kind, fields)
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
// fields (protocol.js); resolves to its reply, trace or error, or to null
// when a later request took its place.
export function record(kind, fields) {
  return new Promise((resolve) => {
    if (recorder.waiting) recorder.waiting.resolve(null);
    recorder.waiting = { kind, fields, resolve };
    if (!recorder.busy) sendWaiting();
  });
}
