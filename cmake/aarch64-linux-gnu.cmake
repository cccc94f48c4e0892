# Cross-compiles for 64-bit ARM Linux (Debian's arm64) with Debian's cross compiler, against the arm64
# libraries that multiarch installs beside the build machine's own in /usr/lib/aarch64-linux-gnu, and
# the arm64 ISA-L that scripts/arm64-deps.sh unpacks into build/arm64-deps/isal: Debian's arm64 ISA-L
# would replace the build machine's if installed. Programs built here run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER   ${ARM64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARM64_TRIPLET}-g++)
# Libraries and package files are searched in /usr/lib/aarch64-linux-gnu, never in the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARM64_TRIPLET})

if(NOT ARM64_ISAL_ROOT)
    get_filename_component(ARM64_ISAL_ROOT "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-deps/isal" ABSOLUTE)
endif()
set(ARM64_ISAL_ROOT "${ARM64_ISAL_ROOT}" CACHE PATH "Where the arm64 ISA-L package is unpacked")
# Searched before /usr, where only the build machine's ISA-L can be.
list(PREPEND CMAKE_PREFIX_PATH "${ARM64_ISAL_ROOT}/usr")

# pkg-config must see the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ARM64_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests run under qemu-user, and so does every program they start (tests/support/run_app.cpp). The
# dynamic loader finds the multiarch libraries on its own, and ISA-L through the library path.
# The tests start programs by path, not through a search of PATH.
find_program(ARM64_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ARM64_QEMU} -E "LD_LIBRARY_PATH=${ARM64_ISAL_ROOT}/usr/lib/${ARM64_TRIPLET}")
