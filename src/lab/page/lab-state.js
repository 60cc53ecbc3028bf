// pat2d-lab's state: the pictures and what the recall view shows of them,
// shared by the recall view (lab.js and the modules it wires) and the
// measure view (lab-measure.js).

export const mostPictures = 500;
export const mostSide = 64;  // rows and columns each, on the page's canvas

export const lab = {
  engine: null,
  rows: 25,                // the pictures' and the network's size
  columns: 10,
  pictures: [],            // the stored pictures, rows * columns characters '0' and '1' each
  source: { kind: "table" },  // table, random (count K, drawn from the seed) or drawn
  flips: [],               // per picture: neurons an update would change in it
  current: 0,              // the picture being edited
  cursor: 0,               // the editor's keyboard cursor
  undo: [],
  redo: [],
  handCopy: null,          // a copy damaged by hand (rows * columns characters of '0', '1'
                           // and '.', unknown), or null
  handPicture: 0,          // the stored picture it is a copy of
  painting: false,         // clicks on the player's picture damage the copy
  brush: "flip",           // what they do: flip a cell, or hide it (make it unknown, '.')
  lastRecall: 0,           // milliseconds the last recording of the run took, drawn
  tableCount: 6,           // pictures in pat2d's table, as the engine reports them
  stroking: false,         // a stroke is being painted in the editor
  shown: null,             // the answers the run shown was recorded with, as answers() gave them
  refusal: null,           // the engine's refusal of the answers last asked: {message, field}, or null
  betaShown: null,         // the beta of the run shown, as its trace names it, under a real state
};

// The number of cells of a picture, and of neurons.
export function cellCount() {
  return lab.rows * lab.columns;
}

// The engine's size option, "RxC", for random pictures of another size than
// pat2d's 25 x 10 (other pictures carry their own size).
export function sizeOption() {
  return lab.rows === 25 && lab.columns === 10 ? undefined : lab.rows + "x" + lab.columns;
}

// The number of stored pictures that the source gives.
export function pictureCount() {
  return lab.source.kind === "random" ? lab.source.count
    : lab.source.kind === "table" ? lab.tableCount : lab.pictures.length;
}
