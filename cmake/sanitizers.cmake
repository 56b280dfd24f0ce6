# Sanitizer builds of the native tree (the asan-ubsan and tsan presets).
#
# QUILLFEN_SANITIZE is passed to -fsanitize for every compile and link: "address,undefined" or
# "thread" (the two cannot share a build). Undefined behaviour does not recover, so every report
# ends the process with a failure; the presets' test environments make AddressSanitizer and
# ThreadSanitizer stop at their first report as well.
set(QUILLFEN_SANITIZE "" CACHE STRING
    "Sanitizers for the native build: address,undefined or thread; empty for none")

if(QUILLFEN_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "QUILLFEN_SANITIZE is for the native build only")
  endif()
  add_compile_options(-fsanitize=${QUILLFEN_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUILLFEN_SANITIZE})
endif()
