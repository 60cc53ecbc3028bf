import { order } from "./order.js";
const helper = "util's";
order.push("util");
export function say(x) { return x + "/" + helper; }
export const twice = (n) => 2 * n;
// A text with ; and [ and "export " inside a line stays as it is: "a;b[c export x"
