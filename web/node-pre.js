// Runs before the console program under Node.js: its faces lie in fonts/ beside loopgraph.js.
Module["fontFolder"] = require("path").join(__dirname, "fonts");

// Emscripten's real-files layer marks every file it opens as seekable and reads it at its own count of
// the position, a pread(2), which a named pipe or a device refuses (ESPIPE): Data.txt from a pipe would
// read as unreadable, an empty run. A stream that is not a regular file is read where it stands instead.
Module["preRun"] = (Module["preRun"] || []).concat(function () {
    var open = FS.open;
    FS.open = function () {
        var stream = open.apply(this, arguments);
        if (stream.nfd !== undefined && !require("fs").fstatSync(stream.nfd).isFile()) stream.seekable = false;
        return stream;
    };
});
