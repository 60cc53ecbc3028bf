import { a } from "./gone.js";
