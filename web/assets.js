// The program compiled and its two faces, loaded once: each run's worker gets them from here, so runs
// after the first cost no download or compilation and need no network. A load that fails is tried again
// at the next call.

const asset = (name) => new URL(name, import.meta.url);
let assets = null;

// -> Promise<{ module, fonts: { normal, bold } }>
export function loadAssets() {
  assets ??= Promise.all([
    compileProgram(asset("loopgraph-web.wasm")),
    fetchBytes(asset("fonts/DejaVuSans.ttf")),
    fetchBytes(asset("fonts/DejaVuSans-Bold.ttf")),
  ]).then(([module, normal, bold]) => ({ module, fonts: { normal, bold } }));
  assets.catch(() => { assets = null; });
  return assets;
}

// compileStreaming compiles while the bytes come, but takes only a response typed application/wasm: from
// a host that types the file otherwise (as application/octet-stream, say), the program is compiled from
// its bytes once they are all in.
async function compileProgram(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${nameOf(url)}: HTTP ${response.status}`);
  const type = response.headers.get("Content-Type")?.split(";")[0].trim().toLowerCase();
  if (type === "application/wasm" && WebAssembly.compileStreaming) return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${nameOf(url)}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

function nameOf(url) {
  return url.pathname.split("/").pop();
}
