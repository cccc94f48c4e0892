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

// A long report through a pipe: Linux gives a pipe 64 KiB, and 392 MB of report then waits on its
// reader some six thousand times, as long again as the run itself. The native program widens its pipe
// to 1 MiB when it starts, but Node.js has no call for that (fcntl F_SETPIPE_SZ), so once the report has
// shown itself long, a short-lived /usr/bin/perl, which every Debian has, widens it for us: the pipe is one,
// whichever process asks. The bytes are the same either way; where there is no perl, or no Linux, the
// report goes through the pipe as it is.
Module["preRun"].push(function () {
    var widenAfter = 4 << 20;  // bytes: the widening costs a process start, two milliseconds
    var written = 0;
    var write = FS.write;
    FS.write = function (stream) {
        var count = write.apply(this, arguments);
        if (stream.fd === 1 && written < widenAfter && (written += count) >= widenAfter) widenPipe();
        return count;
    };
    // Not waited for: the report goes on while perl starts, and its pipe widens from then on.
    function widenPipe() {
        if (process.platform !== "linux") return;
        try {
            if (!require("fs").fstatSync(1).isFIFO()) return;
            var perl = require("child_process").spawn("/usr/bin/perl", ["-e", "fcntl(STDOUT, 1031, 1 << 20)"],  // F_SETPIPE_SZ
                                                      {stdio: ["ignore", 1, "ignore"]});
            perl.on("error", function () {});
            perl.unref();
        } catch (e) {
            // a pipe left as it is only makes the report slower
        }
    }
});
