# qf_warnings: the one set of warnings of the tree, linked into every target it compiles.
#
# -Wshadow, -Wconversion and -Wsign-conversion catch what the encoder's integer arithmetic and
# the COM types' mixed widths make easy to get wrong: a LONG that silently becomes a size_t, a
# sample count that loses its sign, a member hidden by a parameter. QUILLFEN_WERROR makes every
# warning an error (the test command builds with it).

option(QUILLFEN_WERROR "Treat compiler warnings as errors" OFF)

add_library(qf_warnings INTERFACE)
target_compile_options(qf_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${QUILLFEN_WERROR}>:-Werror>
)

# Links qf_warnings into every target compiled under DIRECTORY and its subdirectories. Called
# once, after every folder has been read, so that no target (a new test, a fuzzer, the module)
# can be built without the warnings. The property is appended directly, so it works whatever
# form of target_link_libraries the folder used.
function(quillfen_link_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES qf_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quillfen_link_warnings(${subdirectory})
  endforeach()
endfunction()
