# The native x86-64 build without its AVX and AVX-512 kernels: the libraries' CMake files build
# those only for a processor named x86_64 or AMD64, so naming it otherwise leaves the SSE2
# baseline that the Windows modules run. Same compiler, flags and C library as the release
# preset; the stage timer is all it is for (bench/WINDOWS_SPEED_NOTES.md):
#
#   cmake -S . -B build-x86-64-baseline -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     --toolchain bench/toolchains/linux-x86-64-baseline.cmake -DQUILLFEN_BUILD_TESTS=OFF
#   cmake --build build-x86-64-baseline --target stage_timer
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86-64-baseline)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
