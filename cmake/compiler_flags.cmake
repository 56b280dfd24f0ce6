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
  # The Windows stack keeps 16 bytes of alignment on x86-64 and 4 on i686, and GCC for x86-64
  # Windows does not realign its frames for spills of 32- and 64-byte vectors: an aligned move
  # of a spilled AVX or AVX-512 vector could fault there. The assembler writes every aligned vector
  # move the compiler emits in its unaligned form, which is as fast on aligned data; every other
  # VEX and EVEX memory operand needs no alignment. On i686, legacy SSE instructions (whose
  # 16-byte memory operands must be aligned) are safe because every function that keeps such a
  # value on the stack realigns its own frame: the compiler's default there, made explicit.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
    add_compile_options(-mstackrealign)
  endif()
endif()

# quillfen_optimise_loops(TARGET): -O3 for TARGET in the optimised build types (Release,
# RelWithDebInfo) and nothing in the others, whose own flags stand (Debug: no optimisation).
# The encoder's and the model's loops run over independent lanes and keep every sum in its
# written order, so the compiler may vectorise them without changing a bit (no fast-math, no
# contraction); the test command runs the stream suites in the debug preset as well, and the
# debug host's captures must equal the release host's byte for byte.
function(quillfen_optimise_loops target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
endfunction()
