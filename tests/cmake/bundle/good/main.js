// The entry: it imports with a rename, over lines, and has its own helper.
import { say, twice as double } from "./lib/util.js";
import {
  order,
}
  from "./lib/order.js";
const helper = "main's";
order.push("main");
console.log([order.join(" "), say(helper), double(21), typeof util].join("|"));
