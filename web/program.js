// One run of the WebAssembly program, set up as the console program's folder: Data.txt and the two faces
// in the module's own memory file system, standard output, standard error and graph.png handed on as
// they are written. The page's worker runs it, and so does bench/web_runs.mjs, so that both time the
// same thing.
//
// runProgram({ createLoopgraph, module, fonts: { normal, bold }, data,
//              onReport(bytes), onDiagnostic(bytes), onPicture(bytes), onProgress(stage, done, total) })
//   -> Promise<{ status, pictureOpened }>
// Each handler gets a view into the program's memory that is valid only during the call: it copies what
// it keeps. A module that fails to instantiate rejects the promise.

export async function runProgram({ createLoopgraph, module, fonts, data, onReport, onDiagnostic, onPicture,
                                   onProgress = () => {} }) {
  let status = null;
  let pictureOpened = false;
  const program = await instantiateProgram({ createLoopgraph, module, onProgress, onExit(code) { status = code; } });
  const FS = program.FS;
  setUpFolder(FS, { fonts, onReport, onDiagnostic, onPicture, onPictureOpened() { pictureOpened = true; } });
  FS.writeFile("/run/Data.txt", data);

  const returned = program.callMain([]);
  return { status: status ?? returned, pictureOpened };
}

// A fresh instance of the program, its fonts looked for in /fonts. A module that fails to instantiate
// rejects the promise.
export async function instantiateProgram({ createLoopgraph, module, onProgress = () => {}, onExit = () => {} }) {
  // emscripten waits for done() and never hears of a failed instantiation: its own promise would never
  // settle, so the failure settles this one.
  let instantiationFailed;
  const failure = new Promise((resolve, reject) => { instantiationFailed = reject; });
  return Promise.race([failure, createLoopgraph({
    fontFolder: "/fonts",
    onProgress,
    onExit,
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module), instantiationFailed);
      return {};
    },
  })]);
}

// The program's folder, /run, as the console program's: the two faces beside it, standard output and
// standard error handed on as they are written, and graph.png too.
export function setUpFolder(FS, { fonts, onReport, onDiagnostic, onPicture, onPictureOpened = () => {} }) {
  FS.mkdir("/fonts");
  FS.writeFile("/fonts/DejaVuSans.ttf", new Uint8Array(fonts.normal));
  FS.writeFile("/fonts/DejaVuSans-Bold.ttf", new Uint8Array(fonts.bold));
  FS.mkdir("/run");
  FS.chdir("/run");
  replaceStream(FS, 1, outputDevice(FS, 64, "/dev/report", onReport));
  replaceStream(FS, 2, outputDevice(FS, 65, "/dev/diagnostic", onDiagnostic));
  // graph.png goes out as the program writes it, row after row, rather than into a file of the memory
  // file system, which would grow by doubling and then be copied whole. The program only ever creates it
  // and writes it from its start to its end.
  outputDevice(FS, 66, "/run/graph.png", onPicture, onPictureOpened);
}

// A character device at path whose writes go to take, byte for byte, in the program's own writes.
function outputDevice(FS, major, path, take, onOpen = () => {}) {
  const device = FS.makedev(major, 0);
  FS.registerDevice(device, {
    open() { onOpen(); },
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) {
      take(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(path, device);
  return path;
}

// Puts the device at path in place of the stream fd (standard output or standard error).
function replaceStream(FS, fd, path) {
  FS.close(FS.streams[fd]);
  const stream = FS.open(path, "w");
  if (stream.fd !== fd) throw new Error(`${path} opened as ${stream.fd}, not ${fd}`);
}
