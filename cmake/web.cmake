# The WebAssembly build (scripts/web-build.sh, with Debian's emscripten): the same program linked twice,
# for the two hosts that run it. Only what the platform gives differs: the console, the files, where the
# fonts are, and that ISA-L's deflate runs as its portable C code.

# A stop travels as an exception to main, which emscripten would turn into an abort unless told to catch
# it; WebAssembly's own exceptions cost nothing where none is thrown, unlike emscripten's JavaScript ones.
target_compile_options(loopgraph_core PUBLIC -fwasm-exceptions)
target_link_options(loopgraph_core INTERFACE -fwasm-exceptions)
# WebAssembly's vector instructions, for the glyphs' blending, and its bulk memory instructions, so that
# memcpy and memset are one instruction each, which the engine runs as its own native copy: the report
# is mostly copies. Both are in every engine of the last years (Chromium 91, Firefox 89, Safari 16.4,
# Node.js 16), and the blending alone took a third off the ring of 100,000 records.
target_compile_options(loopgraph_core PUBLIC -msimd128 -mbulk-memory)
target_link_options(loopgraph_core INTERFACE -mbulk-memory)

# Both: memory grows with the input, as the native program's does; no eval or new Function, so the page's
# Content-Security-Policy needs only 'wasm-unsafe-eval'. The report's and Data.txt's 64 KiB buffers live
# on the stack, and emscripten's default stack can be as small as 64 KiB.
# The font lookup's JavaScript needs the two string helpers, which newer releases leave out unless asked.
set(WEB_LINK_OPTIONS -sALLOW_MEMORY_GROWTH=1 -sDYNAMIC_EXECUTION=0 -sTOTAL_STACK=1MB -sEXIT_RUNTIME=1)
set(WEB_STRING_HELPERS stringToUTF8,lengthBytesUTF8)

# loopgraph.js, the console program under Node.js: the real files of its folder and of its fonts
# (NODERAWFS, whose standard output goes through fs.writeSync, byte for byte); the WebAssembly inside the
# script (SINGLE_FILE), since the loader would fetch() a file path under Node 18 and later.
set_target_properties(loopgraph PROPERTIES SUFFIX .js)
target_link_options(loopgraph PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sEXPORTED_RUNTIME_METHODS=${WEB_STRING_HELPERS}
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node-pre.js")
set_property(TARGET loopgraph APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node-pre.js)

# loopgraph-web.js and loopgraph-web.wasm, for the page's worker: a factory that the worker calls once per
# run, with the fonts in the module's own memory file system and standard output handed to the worker as
# it is written. The worker runs main on a Data.txt in that file system (web/program.js), or a session on
# Data.txt's bytes in the module's memory, which then answers for any part of the run
# (src/session/session_web.cpp, wrapped by web/session-program.js). Naming the session's functions here
# is what links them in: nothing else calls them.
set(WEB_SESSION_FUNCTIONS
    session_run session_free answer count predict diagnostic report_lines candidates verdict loops loop_lines
    candidates_holding candidate_holding loops_holding loop_holding rows
    loop_alone_height loop_alone_rows loop_alone_png loop_alone_failure loop_list_rows
    picture_open picture_next picture_close)
list(TRANSFORM WEB_SESSION_FUNCTIONS PREPEND _loopgraph_)
list(JOIN WEB_SESSION_FUNCTIONS "," WEB_SESSION_EXPORTS)
add_executable(loopgraph_web src/main/main.cpp)
set_target_properties(loopgraph_web PROPERTIES OUTPUT_NAME loopgraph-web SUFFIX .js)
target_compile_options(loopgraph_web PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${APP_WERROR}>:-Werror>)
target_link_libraries(loopgraph_web PRIVATE loopgraph_core)
target_link_options(loopgraph_web PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=worker -sMODULARIZE=1
                    -sEXPORT_NAME=createLoopgraph -sEXPORT_ES6=1 -sINVOKE_RUN=0
                    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,${WEB_SESSION_EXPORTS}
                    -sEXPORTED_RUNTIME_METHODS=FS,callMain,${WEB_STRING_HELPERS})

# The page's index of a PNG's rows (src/png_index/png_index_web.cpp, web/png-index.js): its functions are
# exported where they are written (EMSCRIPTEN_KEEPALIVE); one of them named here draws their object out
# of the library, which nothing else in the program calls.
target_link_options(loopgraph_web PRIVATE "-Wl,--undefined=png_index_open")

# loopgraph-checksums.js, never shipped: the WebAssembly's checksums of a file's bytes, printed for the
# native tests to hold against zlib's (tests/picture/png/checksums_test.cpp, through scripts/web-test.sh).
add_executable(loopgraph_checksums tests/web/checksums_main.cpp)
set_target_properties(loopgraph_checksums PROPERTIES OUTPUT_NAME loopgraph-checksums SUFFIX .js)
target_compile_options(loopgraph_checksums PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${APP_WERROR}>:-Werror>)
target_link_libraries(loopgraph_checksums PRIVATE loopgraph_core)
target_link_options(loopgraph_checksums PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1)

# loopgraph-codec-bench.js, built only when asked for: the checksums' and deflates' costs in WebAssembly
# that bench/README.md records.
add_executable(loopgraph_codec_bench EXCLUDE_FROM_ALL bench/web_codec_bench.cpp)
set_target_properties(loopgraph_codec_bench PROPERTIES OUTPUT_NAME loopgraph-codec-bench SUFFIX .js)
target_compile_options(loopgraph_codec_bench PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${APP_WERROR}>:-Werror>)
target_include_directories(loopgraph_codec_bench SYSTEM PRIVATE ${LIBDEFLATE_INCLUDE_DIR})
target_link_libraries(loopgraph_codec_bench PRIVATE loopgraph_core)
target_link_options(loopgraph_codec_bench PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sMAXIMUM_MEMORY=4GB)
