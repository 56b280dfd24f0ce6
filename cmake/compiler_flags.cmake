# Flags shared by both builds. The encoder and the psychoacoustic model must produce the same
# bits on every machine: no fused multiply-add contraction, no fast-math, and on i686 the SSE2
# unit instead of the x87 stack (whose 80-bit intermediates would change results). These hold
# for every target of the tree, so they stay directory-wide; the warnings are in
# cmake/warnings.cmake.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(WIN32)
  # One self-contained module: C and C++ runtimes and winpthreads linked in.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
