# A native 32-bit Linux build of the same sources (Debian package g++-i686-linux-gnu), to tell
# what the i686 code costs apart from Wine and from the Windows C runtime: the same compiler
# release and flags as the 32-bit Windows build (cmake/compiler_flags.cmake gives i686 -msse2
# -mfpmath=sse), glibc instead of msvcrt and mingw-w64's libm. The stage timer is all it is for:
#
#   cmake -S . -B build-linux-i686 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     --toolchain bench/toolchains/linux-i686.cmake -DQUILLFEN_BUILD_TESTS=OFF
#   cmake --build build-linux-i686 --target stage_timer
#
# The C++ runtime is linked statically, so that the program runs with the 32-bit C library of
# the multiarch system (libc6:i386, which wine32 brings) and nothing more.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
