// The wasm travels inside this module as a data URL. Two names that the
// generated loader looks for are set here, for this module alone: under
// Node it asks for the module's folder by the CommonJS name, which an ES
// module lacks; in a browser it would fetch the data URL, a request that
// the lab page's policy forbids, where decoding it in place does the same.
var __dirname = ".";
var fetch;
