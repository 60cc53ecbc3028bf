import * as a from "./a.js";
