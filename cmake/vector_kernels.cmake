# The vector builds of the stage kernels: one build option for the whole tree.
#
# QUILLFEN_VECTOR_KERNELS says whether the AVX, AVX2 and AVX-512 builds of the stage kernels
# (the internal/ kernels of psycho/, encoder/ and capture/) are compiled. Which build a stage
# runs is decided at run time, once per process, from the processor's features and the
# QUILLFEN_KERNELS cap (common/kernel_level.h). Off, every stage carries its baseline (SSE2)
# build only. The sources see the option as the one macro of the same name, defined for the
# libraries that carry such builds.
#
# Every x86 build carries them: the native x86-64 one, both Windows modules (the 32-bit one over
# its SSE2 baseline) and the native i686 one of the benchmarks. The Windows stack gives fewer bytes of alignment than the wider
# registers' aligned moves need; cmake/compiler_flags.cmake makes every vector move of the
# Windows builds one that needs none (tests/module/check_vector_alignment.sh checks it).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i686|i386|x86$")
  set(quillfen_vector_kernels_supported ON)
else()
  set(quillfen_vector_kernels_supported OFF)
endif()
option(QUILLFEN_VECTOR_KERNELS
       "Build the AVX, AVX2 and AVX-512 stage kernels (chosen at run time)"
       ${quillfen_vector_kernels_supported})
if(QUILLFEN_VECTOR_KERNELS AND NOT quillfen_vector_kernels_supported)
  message(FATAL_ERROR "QUILLFEN_VECTOR_KERNELS is for x86 builds only")
endif()

# quillfen_vector_kernels(TARGET LEVEL avx|avx2|avx512 SOURCES source... [OPTIONS option...])
#
# With QUILLFEN_VECTOR_KERNELS, adds the SOURCES (relative to the calling folder) to TARGET,
# compiled for LEVEL's instruction sets (and any further OPTIONS), and gives TARGET the macro;
# without it, does nothing. The instruction sets are those the run-time level requires
# (common/kernel_level.h): a source built for a level never runs below it.
function(quillfen_vector_kernels target)
  cmake_parse_arguments(ARG "" "LEVEL" "SOURCES;OPTIONS" ${ARGN})
  if(NOT QUILLFEN_VECTOR_KERNELS)
    return()
  endif()
  if(ARG_LEVEL STREQUAL "avx")
    set(flags -mavx)
  elseif(ARG_LEVEL STREQUAL "avx2")
    set(flags -mavx2)
  elseif(ARG_LEVEL STREQUAL "avx512")
    set(flags -mavx512f -mavx512vl)
  else()
    message(FATAL_ERROR "quillfen_vector_kernels: LEVEL is avx, avx2 or avx512, not '${ARG_LEVEL}'")
  endif()
  target_sources(${target} PRIVATE ${ARG_SOURCES})
  set_source_files_properties(${ARG_SOURCES} PROPERTIES COMPILE_OPTIONS "${flags};${ARG_OPTIONS}")
  target_compile_definitions(${target} PRIVATE QUILLFEN_VECTOR_KERNELS)
endfunction()
