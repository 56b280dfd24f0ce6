# Per-target include trees: a folder sees only the headers of what it links.
#
# Every header is included by its folder, "capture/wav_file.h", "tools/graph/graph_driver.h".
# There is no include root for the whole repository. A library publishes its own folder through
# a directory of the build tree that holds one symbolic link named after the folder, and makes
# that directory its PUBLIC include directory. The folder then travels along PUBLIC links and
# nowhere else: a header included across a layer the target does not link is not found, and the
# compile fails (tests/layers proves it for every layer).

set(QUILLFEN_INCLUDE_TREES ${PROJECT_BINARY_DIR}/include_trees)

# quillfen_folder_headers(TARGET [FOLDER folder])
#
# Publishes FOLDER (a path relative to the repository root; default: the folder of the calling
# CMakeLists.txt) to TARGET as "FOLDER/...". A compiled library publishes it PUBLIC, an interface
# library INTERFACE, and an executable PRIVATE (a test's or a benchmark's own helpers are nobody
# else's business).
function(quillfen_folder_headers target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()

  set(tree ${QUILLFEN_INCLUDE_TREES}/${target})
  set(link ${tree}/${folder})
  get_filename_component(link_parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${tree})
endfunction()
