// Runs before the console program under Node.js: its faces lie in fonts/ beside loopgraph.js.
Module["fontFolder"] = require("path").join(__dirname, "fonts");
