import { nope } from "./a.js";
