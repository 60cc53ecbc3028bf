// pat2d-lab's link and what the browser keeps: the answers, the pictures
// (packed as bits in base64url), the presentation shown, a copy damaged
// by hand (its unknown cells too), the partial cue and the measure view's
// choices written into the URL fragment and
// read back from it; what the link holds, said beside "copy link"; and the
// pictures kept in local storage for the next visit.
import { $ } from "../../common/page/base.js";
import { fieldDefault } from "./lab-fields.js";
import { player } from "../../common/page/player.js";
import { setSize } from "./lab-editor.js";
import { cueFromLink, cueLink, cueWords } from "./lab-cue.js";
import { heatFromLink, heatLink, heatWords } from "./lab-heat.js";
import { betaFromLink, betaLink, betaWords } from "./lab-beta.js";
import { measureLink } from "./lab-measure.js";
import { cellCount, lab, mostPictures, mostSide, pictureCount, sizeOption } from "./lab-state.js";

// Past this many characters a link is too long for many places that take
// one (messages, some browsers' address bars): the page says so and offers
// a file in its place.
export const longLink = 8000;

const storageKey = "pat2d-lab";

// Pictures in a link: each one's cells as bits, row by row, the first cell
// the highest bit of the first byte, in base64url without padding (a
// 25 x 10 picture in 43 characters, a 64 x 64 one in 683), back to back.
function packedLength(cells) {
  return Math.ceil((Math.ceil(cells / 8) * 4) / 3);
}

function packPictures(pictures) {
  return pictures.map((bits) => {
    const bytes = new Uint8Array(Math.ceil(bits.length / 8));
    for (let i = 0; i < bits.length; i++) if (bits[i] === "1") bytes[i >> 3] |= 128 >> (i & 7);
    let raw = "";
    for (const byte of bytes) raw += String.fromCharCode(byte);
    return btoa(raw).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }).join("");
}

// Whether two lists of pictures hold the same pictures (the pictures are
// edited in place, so the lists are compared, not their identity).
function samePictures(a, b) {
  return a !== null && a.length === b.length && a.every((bits, p) => bits === b[p]);
}

// The stored pictures packed, made again only when they changed: the link
// is written at every step the player shows.
const packed = { pictures: null, text: "" };
function packStored() {
  if (!samePictures(packed.pictures, lab.pictures)) {
    packed.pictures = lab.pictures.slice();
    packed.text = packPictures(lab.pictures);
  }
  return packed.text;
}

// The pictures of cells cells each that text packs, or null.
function unpackPictures(text, cells) {
  const each = packedLength(cells);
  if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % each !== 0) return null;
  const pictures = [];
  for (let at = 0; at < text.length && pictures.length < mostPictures; at += each) {
    const chunk = text.slice(at, at + each).replace(/-/g, "+").replace(/_/g, "/");
    let raw;
    try {
      raw = atob(chunk + "=".repeat((4 - (chunk.length % 4)) % 4));
    } catch {
      return null;
    }
    const bits = new Array(cells);
    for (let i = 0; i < cells; i++) bits[i] = (raw.charCodeAt(i >> 3) >> (7 - (i & 7))) & 1;
    pictures.push(bits.join(""));
  }
  return pictures;
}

// ---- local storage ----------------------------------------------------------------

// Keeps the pictures in the browser, packed as the link packs them; only
// when they changed.
let keptNow = null;
export function keep() {
  const now = [lab.source.kind, lab.source.count, lab.rows, lab.columns];
  if (keptNow && now.every((v, k) => v === keptNow.choice[k]) &&
      samePictures(keptNow.pictures, lab.pictures)) return;
  keptNow = { choice: now, pictures: lab.pictures.slice() };
  try {
    localStorage.setItem(storageKey, JSON.stringify({ packed: packStored(),
      source: lab.source, rows: lab.rows, columns: lab.columns }));
  } catch {
    // A browser that keeps nothing still runs the lab.
  }
}

// The pictures kept in this browser, {pictures, source, rows, columns}, or
// null. Kept before the lab had sizes: 25 x 10 pictures as a list.
export function kept() {
  try {
    const saved = JSON.parse(localStorage.getItem(storageKey));
    if (saved && saved.rows === undefined) Object.assign(saved, { rows: 25, columns: 10 });
    const side = (n) => Number.isInteger(n) && n >= 1 && n <= mostSide;
    if (saved && side(saved.rows) && side(saved.columns) && typeof saved.packed === "string") {
      saved.pictures = unpackPictures(saved.packed, saved.rows * saved.columns);
    }
    if (saved && side(saved.rows) && side(saved.columns) && Array.isArray(saved.pictures) &&
        saved.pictures.length > 0 && saved.pictures.length <= mostPictures &&
        saved.pictures.every((b) => typeof b === "string" &&
          b.length === saved.rows * saved.columns && /^[01]*$/.test(b))) {
      return saved;
    }
  } catch {
    // Nothing kept, or something unreadable: start from pat2d's six.
  }
  return null;
}

// Forgets the pictures kept in this browser.
export function forget() {
  localStorage.removeItem(storageKey);
}

// ---- the link -----------------------------------------------------------------------

// Writes the lab as it stands, with the answers a (those of the run shown,
// as the form gave them), into the URL fragment, in place of the one there.
export function writeFragment(a) {
  let fragment = "seed=" + a.seed + "&a=" + a.iterations + "," + a.noiseLevel + "," +
    a.noiseIterations + "&p=" + player.n + "&k=" + player.k;
  if (sizeOption()) fragment += "&size=" + sizeOption();
  if (lab.source.kind === "random") fragment += "&random=" + lab.source.count;
  if (lab.source.kind === "drawn") fragment += "&pics=" + packStored();
  if (a.rule !== fieldDefault("run", "rule")) fragment += "&rule=" + encodeURIComponent(a.rule);
  if (a.update !== undefined && a.update !== fieldDefault("run", "update")) {
    fragment += "&update=" + a.update;
  }
  fragment += heatLink(a) + betaLink(a) + cueLink(a);
  if (lab.handCopy !== null) {
    fragment += "&copy=" + packPictures([lab.handCopy]) + "&of=" + lab.handPicture;
    // Its unknown cells, where it has any, packed as a picture of their own.
    if (lab.handCopy.includes(".")) {
      fragment += "&unknown=" +
        packPictures([Array.from(lab.handCopy, (b) => (b === "." ? "1" : "0")).join("")]);
    }
  }
  const measured = measureLink();
  fragment += measured.fragment;
  history.replaceState(null, "", "#" + fragment);
  sayLink(a, measured.words);
}

// ---- what the link holds ----------------------------------------------------------

// The answers a in words: "iterations 10, noise level 20, noise iterations
// 1, seed 4711; rule hebb, random order" and the heat, where above 0; a
// rule of one order alone names none, and one that reads beta its beta and
// steps.
export function answersWords(a) {
  const more = [heatWords(a), betaWords(a), cueWords(a)].filter((words) => words !== "");
  return "iterations " + a.iterations + ", noise level " + a.noiseLevel + ", noise iterations " +
    a.noiseIterations + ", seed " + a.seed + "; rule " + a.rule +
    (a.update !== undefined ? ", " + a.update + " order" : ", its one order") +
    more.map((words) => ", " + words).join("");
}

// Says beside "copy link" what the link holds and how long it is; past
// longLink characters, that it is long, and offers the file. While the
// engine refuses the answers in the form, the link holds the last run it
// took, and says so.
function sayLink(a, measureWords) {
  const length = location.href.length;
  const size = lab.rows + " \u00d7 " + lab.columns;
  const count = pictureCount();
  const pictures = lab.source.kind === "table" ? "pat2d's six pictures (" + size + ")"
    : lab.source.kind === "random" ? count + " random pictures of " + size + " from the seed"
      : count + (count === 1 ? " drawn picture" : " drawn pictures") + " of " + size +
        " (their cells)";
  const p = player.data ? player.data.presentations[player.n] : null;
  const where = lab.handCopy !== null ? "the copy of picture " + lab.handPicture +
    " damaged by hand" + (lab.handCopy.includes(".") ? " with unknown cells" : "") +
    ", at " + (player.walk ? "step" : "change") + " " + player.k
    : "presentation " + player.n + (p ? " (" + p.label + ")" : "") + " at " +
      (player.walk ? "step" : "change") + " " + player.k;
  const holds = (lab.refusal !== null ? "the last valid run, not what the engine refuses: "
    : "") + pictures + "; " + answersWords(a) + "; " + where +
    (measureWords ? "; " + measureWords : "") + ".";
  const long = length > longLink;
  $("linkSays").textContent = (long
    ? "The link is " + length.toLocaleString("en") + " characters, too long for many " +
      "messages and address bars: save file instead, which open file reopens. It holds "
    : "The link (" + length.toLocaleString("en") + " characters) holds ") + holds;
  $("linkSays").title = $("linkSays").textContent;
  $("linkSays").dataset.long = String(long);
  $("saveState").dataset.shown = String(long);
  $("saveState").tabIndex = long ? 0 : -1;
  $("saveState").setAttribute("aria-hidden", String(!long));
}

// Copies the link; the button says whether it could.
export async function copyLink() {
  const button = $("copyLink");
  let copied = false;
  try {
    await navigator.clipboard.writeText(location.href);
    copied = true;
  } catch {
    // Where the clipboard is not offered: the old way, through a selection.
    const area = document.createElement("textarea");
    area.value = location.href;
    area.setAttribute("readonly", "");
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.appendChild(area);
    area.select();
    try {
      copied = document.execCommand("copy");
    } catch {
      copied = false;
    }
    area.remove();
    button.focus();
  }
  button.textContent = copied ? "copied" : "copy the address bar";
  button.dataset.copied = String(copied);
  clearTimeout(copyLink.timer);
  copyLink.timer = setTimeout(() => {
    button.textContent = "copy link";
    delete button.dataset.copied;
  }, 2500);
}

// Reads "#seed=S&a=I,N,M&p=P&k=C" (k=end: the last), with &random=K or
// &pics=... for other pictures than pat2d's six, &size=RxC for pictures of
// another size than 25 x 10 (packed or random), &rule=R&update=U for
// another rule and order, &temperature=T or &anneal=T0 and &sweeps=S for
// a recall above 0, &beta=B and &steps=S under the continuous rule,
// &known=P or &hide=H and &clamp=off for a partial cue, and &copy=...&of=Q
// for a copy of picture Q damaged by hand (packed as the pictures are; p is
// then 0), with &unknown=... its unknown cells packed the same way, into the
// form and the lab's pictures; returns where to start, and a sentence for each
// part of the link that cannot be taken (for a rule or order, the engine's
// line; the page keeps its own; for the heat, the engine's line, and the
// page at 0).
export function readFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  // The measure view's choices are read once that view is set up (measureFromLink).
  const refused = [];
  for (const id of ["rule", "update"]) {
    const value = params.get(id);
    if (value === null) continue;
    if (Array.from($(id).options).some((o) => o.value === value)) {
      $(id).value = value;
      continue;
    }
    // The menus hold every name the engine takes: the engine says what is wrong.
    try {
      lab.engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1, [id]: value });
    } catch (e) {
      refused.push(e.message + " (the link's; this is " + fieldDefault("run", id) + ").");
    }
  }
  refused.push(...heatFromLink(params, lab.engine));
  refused.push(...betaFromLink(params, lab.engine));
  refused.push(...cueFromLink(params, lab.engine));
  if (params.has("seed")) $("seed").value = params.get("seed");
  const a = (params.get("a") || "").split(",");
  if (a.length === 3) {
    $("iterations").value = a[0];
    $("noiseLevel").value = a[1];
    $("noiseIterations").value = a[2];
  }
  const size = /^(\d{1,2})x(\d{1,2})$/.exec(params.get("size") || "");
  if (size && Number(size[1]) >= 1 && Number(size[1]) <= mostSide && Number(size[2]) >= 1 &&
      Number(size[2]) <= mostSide) {
    setSize(Number(size[1]), Number(size[2]));
  } else if (params.has("size")) {
    refused.push("The link's size " + params.get("size") + " is not RxC with each from 1 to " +
      mostSide + "; this is 25 \u00d7 10.");
  }
  const random = Number.parseInt(params.get("random"), 10);
  const pics = params.has("pics") ? unpackPictures(params.get("pics"), cellCount()) : null;
  if (random >= 1 && random <= mostPictures) lab.source = { kind: "random", count: random };
  else if (pics && pics.length > 0) {
    lab.source = { kind: "drawn" };
    lab.pictures = pics;
  } else if (params.has("pics")) {
    refused.push("The link's pictures cannot be read (is the link cut short?); these are " +
      "pat2d's six.");
  }
  // pat2d's six are 25 x 10, whatever size the link gives.
  if (lab.source.kind === "table") setSize(25, 10);
  const k = params.get("k");
  const copy = params.has("copy") ? unpackPictures(params.get("copy"), cellCount()) : null;
  const of = Number(params.get("of"));
  if (params.has("copy") && !(copy && copy.length === 1)) {
    refused.push("The link's copy damaged by hand cannot be read; this is pat2d's noise.");
  }
  const unknown = params.has("unknown") && copy && copy.length === 1
    ? unpackPictures(params.get("unknown"), cellCount()) : null;
  if (unknown && unknown.length === 1) {
    copy[0] = Array.from(copy[0], (b, i) => (unknown[0][i] === "1" ? "." : b)).join("");
  } else if (params.has("unknown") && copy && copy.length === 1) {
    refused.push("The link's unknown cells of the copy cannot be read; every cell of it is " +
      "known.");
  }
  return {
    params,
    refused,
    copy: copy && copy.length === 1 && Number.isInteger(of) && of >= 0 ? { bits: copy[0], of }
      : null,
    p: params.get("p"),
    given: params.has("seed") || params.has("a") || params.has("random") || params.has("pics") ||
      params.has("rule") || params.has("update") || params.has("size") ||
      params.has("temperature") || params.has("anneal") || params.has("sweeps") ||
      params.has("known") || params.has("hide") || params.has("clamp") || params.has("beta") ||
      params.has("steps"),
    n: Number.parseInt(params.get("p"), 10),
    k: k === "end" ? Infinity : Number.parseInt(k, 10) || 0,
  };
}
