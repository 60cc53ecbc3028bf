// Assembles pat2d-lab.html: every @@NAME@@ marker of lab.html is replaced by
// the file it names, the engine module, the page's bundled script and the
// workers' bundled script among them; what a marker brings in is not
// scanned again. Run by the build:
//   node assemble.mjs SOURCE_DIR ENGINE_MJS LAB_BUNDLE_JS WORKER_BUNDLE_JS OUT_HTML
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [source, engine, bundle, workerBundle, out] = process.argv.slice(2);
const parts = {
  BASE_CSS: "src/common/page/base.css",
  PLAYER_CSS: "src/common/page/player.css",
  LAB_CSS: "src/lab/page/lab.css",
  UPLOT_CSS: "src/common/page/uplot/uPlot.min.css",
  UPLOT_JS: "src/common/page/uplot/uPlot.iife.min.js",
  PLAYER_HTML: "src/common/page/player.html",
  MEASURE_HTML: "src/common/page/measure.html",
  MEASURE_CSS: "src/common/page/measure.css",
  LETTERS_TXT: "pictures/letters-10x20.txt",
  FASHION_MEANS_TXT: "pictures/fashion-means.txt",
  FASHION_FIRST_TXT: "pictures/fashion-first.txt",
};
const text = (name) => {
  if (name === "ENGINE_JS") return readFileSync(engine, "utf8");
  if (name === "LAB_JS") return readFileSync(bundle, "utf8");
  if (name === "WORKER_JS") return readFileSync(workerBundle, "utf8");
  if (!(name in parts)) throw new Error("lab.html names no known part: @@" + name + "@@");
  return readFileSync(join(source, parts[name]), "utf8");
};
// The scripts sit in script elements, which end at the first "</script";
// none may hold one.
for (const name of ["ENGINE_JS", "WORKER_JS", "LAB_JS"]) {
  if (/<\/script/i.test(text(name))) throw new Error(name + " holds </script");
}
const page = readFileSync(join(source, "src/lab/page/lab.html"), "utf8")
  .replace(/@@([A-Z_]+)@@/g, (_, name) => text(name));
writeFileSync(out, page);
