// pat2d-lab's state: the pictures and what the recall view shows of them,
// shared by the recall view (lab.js) and the measure view (lab-measure.js).

export const cellTotal = 250;
export const columnTotal = 10;
export const mostPictures = 250;

export const lab = {
  engine: null,
  pictures: [],            // the stored pictures, 250 characters '0' and '1' each
  source: { kind: "table" },  // table, random (count K, drawn from the seed) or drawn
  flips: [],               // per picture: neurons an update would change in it
  current: 0,              // the picture being edited
  cursor: 0,               // the editor's keyboard cursor
  undo: [],
  redo: [],
  handCopy: null,          // a copy damaged by hand (250 characters), or null
  handPicture: 0,          // the stored picture it is a copy of
  painting: false,         // clicks on the player's picture damage the copy
  lastRecall: 0,           // milliseconds the last recording of the run took, drawn
  tableCount: 6,           // pictures in pat2d's table, as the engine reports them
};

// Offers text as a file of the given name and media type to save.
export function download(name, type, text) {
  const link = document.createElement("a");
  link.href = "data:" + type + ";charset=utf-8," + encodeURIComponent(text);
  link.download = name;
  link.click();
}
