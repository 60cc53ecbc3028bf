// pat2d-lab's files: a picture file opened (its text parsed by the engine)
// replaces the stored pictures, an image opened goes to the import panel
// (lab-import.js) and comes back as a picture added, and the pictures, or
// any text the lab makes, are offered to save.
import { $ } from "../../common/page/base.js";
import { edit, setSize } from "./lab-editor.js";
import { importInit } from "./lab-import.js";
import { lab, mostPictures, mostSide } from "./lab-state.js";

// An image opened, dropped or pasted: previewed at the lab's size in the
// import panel, then added as a picture (lab-import.js).
let importImage = () => {};

// Offers text as a file of the given name and media type to save.
export function download(name, type, text) {
  const link = document.createElement("a");
  link.href = "data:" + type + ";charset=utf-8," + encodeURIComponent(text);
  link.download = name;
  link.click();
}

// Opens a picture file (text): its pictures, of their own size, replace the
// stored ones. Images go to the import panel instead.
export function openFile(file) {
  if (/^image\//.test(file.type) || /\.(png|jpe?g|gif|webp)$/i.test(file.name)) {
    importImage(file);
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    if (String(reader.result).startsWith(stateHeading)) {
      openState(String(reader.result), file.name);
      return;
    }
    openPictures(String(reader.result), file.name);
  };
  reader.readAsText(file);
}

// Stores the pictures of a picture file's text, named name, in place of
// the stored ones, as the engine parses it; its line where it refuses it.
export function openPictures(text, name) {
  let parsed;
  try {
    parsed = lab.engine.parse(text, name);
  } catch (e) {
    $("fileMessage").textContent = e.message;
    return;
  }
  if (parsed.rows > mostSide || parsed.columns > mostSide) {
    $("fileMessage").textContent = name + ": its pictures are " + parsed.rows + " \u00d7 " +
      parsed.columns + "; the lab draws at most " + mostSide + " \u00d7 " + mostSide +
      " (the tools take them)";
    return;
  }
  if (parsed.pictures.length > mostPictures) {
    $("fileMessage").textContent = name + ": it holds " + parsed.pictures.length +
      " pictures; the lab stores at most " + mostPictures + " (the tools take them)";
    return;
  }
  $("fileMessage").textContent = "";
  edit(() => {
    setSize(parsed.rows, parsed.columns);
    lab.pictures = parsed.pictures;
    lab.current = 0;
  });
}

// Adds a picture imported from an image, of the lab's size when previewed.
function addImported(bits, rows, columns) {
  if (rows !== lab.rows || columns !== lab.columns) {
    $("fileMessage").textContent = "The size changed since the image was opened: open it again.";
    return;
  }
  if (lab.pictures.length >= mostPictures) return;
  edit(() => {
    lab.pictures.push(bits);
    lab.current = lab.pictures.length - 1;
  });
}

// The lab as it stands in a file, for a link too long to share: the link's
// fragment under a heading that says what the file is.
const stateHeading = "pat2d-lab: the lab as it stood";

export function saveState() {
  download("pat2d-lab.txt", "text/plain", stateHeading + ", its link's part after the #. " +
    "Open this file in pat2d-lab (open file or image) to reopen it.\n" + location.hash + "\n");
}

// Reopens the lab as a file of saveState holds it: the page opens again
// at its link.
function openState(text, name) {
  const fragment = text.split("\n").find((line) => line.startsWith("#"));
  if (!fragment) {
    $("fileMessage").textContent = name + ": the lab's link is missing from it.";
    return;
  }
  history.replaceState(null, "", fragment.trim());
  location.reload();
}

// Offers the stored pictures to save as a picture file, pictures.txt.
export function saveFile() {
  download("pictures.txt", "text/plain", lab.engine.grids(lab.pictures, lab.rows, lab.columns));
}

// Sets up the import of images (dropped, pasted or opened) as pictures.
export function filesInit() {
  importImage = importInit({ openFile, add: addImported });
}
