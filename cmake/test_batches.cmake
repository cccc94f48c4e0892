# The test files are compiled a few at a time: each batch is one generated source that includes several
# of them, so GoogleTest's headers and the standard library's are read once per batch instead of once
# per file, which is most of what a test file costs to compile. The batch names its files relative to
# tests/, never by an absolute path, so that what it compiles to does not depend on the checkout's folder
# (scripts/ccache.sh).
#
# Each test file keeps its helpers in an anonymous namespace, and a batch puts several in one: two
# helpers of the same name and signature in one batch would not compile. Give the second a name of
# its own.
#
# usage: test_batches(OUT_SOURCES BATCH_SIZE SOURCE...)  (sources under tests/, in a stable order)
function(test_batches out_sources batch_size)
    set(batches)
    set(content)
    set(count 0)
    set(index 0)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL batch_size)
            _test_batch_write(batches ${index} "${content}")
            math(EXPR index "${index} + 1")
            set(content)
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        _test_batch_write(batches ${index} "${content}")
    endif()
    set(${out_sources} ${batches} PARENT_SCOPE)
endfunction()

function(_test_batch_write list_var index content)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/test_batches/batch_${index}.cpp)
    # Written only when it changes, so that the build does not recompile a batch for nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "// Made by cmake/test_batches.cmake.\n${content}" @ONLY)
    set(${list_var} ${${list_var}} ${file} PARENT_SCOPE)
endfunction()
