// The page's build as the Node tests load it: its hashed folder (build/web/v-...), copied into a
// temporary folder beside a package.json that says its scripts are ES modules. Node 20.19 and later
// find that out themselves; Debian 12's Node 18 reads a .js file as CommonJS unless told, and the build
// ships no package.json of its own.
//
//   const assets = builtPage();   the copy's folder: loopgraph-web.js, loopgraph-web.wasm, fonts/, ...

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

export function builtPage() {
  const web = path.join(root, "build/web");
  const version = fs.existsSync(web) && fs.readdirSync(web).find((name) => fs.existsSync(path.join(web, name, "loopgraph-web.js")));
  if (!version) throw new Error(`no build of the page in ${web}: run scripts/web-build.sh`);
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-page-"));
  process.on("exit", () => fs.rmSync(copy, { recursive: true, force: true }));
  fs.cpSync(path.join(web, version), copy, { recursive: true });
  fs.writeFileSync(path.join(copy, "package.json"), '{ "type": "module" }\n');
  return copy;
}
