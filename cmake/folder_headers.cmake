# Per-target include trees: a folder sees only the headers of what it links, and nobody outside
# a folder sees the headers it keeps internal.
#
# Every header is included by its folder, "capture/wav_file.h", "tools/graph/graph_driver.h".
# There is no include root for the whole repository. A library publishes its own folder through
# a directory of the build tree (its public include tree) that holds one symbolic link named
# after the folder, and makes that directory its PUBLIC include directory. The folder then
# travels along PUBLIC links and nowhere else: a header included across a layer the target does
# not link is not found, and the compile fails (tests/layers proves it for every layer).
#
# The internal boundary. A library's folder may hold a subfolder internal/ for what only the
# folder itself and its own tests and benchmarks may include: a stage's kernels, say, as
# "encoder/internal/quantizer_kernels.h". The public tree of such a folder is a real directory
# with one link per public header (and per subfolder) of the folder, internal/ left out, so
# that whatever links the library, directly or through the layers above, cannot reach
# FOLDER/internal/. A second tree holds FOLDER/internal alone: it is the library's PRIVATE
# include directory, and the INTERFACE one of the target <library>_internal (which links the
# library), made for the folder's own tests (tests/FOLDER) and benchmarks (bench/FOLDER) to
# link. quillfen_check_internal_links, run once every target exists, fails the configure when
# any other target links a <library>_internal; tests/layers proves that the folders above are
# blind to the internal headers and that the folder's tests see them. A header added to or
# removed from such a folder, and a library folder's first internal/, re-run the configure on
# the next build (they are globbed with CONFIGURE_DEPENDS).

set(QUILLFEN_INCLUDE_TREES ${PROJECT_BINARY_DIR}/include_trees)

# Removes the symbolic links directly inside `directory`, then the directory itself: never a
# link's target.
function(quillfen_remove_link_directory directory)
  file(GLOB entries LIST_DIRECTORIES true ${directory}/*)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    endif()
  endforeach()
  file(REMOVE_RECURSE ${directory})
endfunction()

# Makes `link` a symbolic link to `destination`, whatever an earlier configure left there (a
# link, or a directory of links).
function(quillfen_make_link link destination)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  elseif(IS_DIRECTORY ${link})
    quillfen_remove_link_directory(${link})
  endif()
  file(CREATE_LINK ${destination} ${link} SYMBOLIC)
endfunction()

# Fills the directory `published` with a link to each header and each subfolder of `source`
# but internal/, removing any link an earlier configure left there.
function(quillfen_publish_entries published source)
  if(IS_SYMLINK ${published})
    file(REMOVE ${published})
  elseif(IS_DIRECTORY ${published})
    quillfen_remove_link_directory(${published})
  endif()
  file(MAKE_DIRECTORY ${published})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
  foreach(entry IN LISTS entries)
    if(entry STREQUAL "internal")
      continue()
    endif()
    if(IS_DIRECTORY ${source}/${entry} OR entry MATCHES "\\.h$")
      file(CREATE_LINK ${source}/${entry} ${published}/${entry} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# quillfen_folder_headers(TARGET [FOLDER folder])
#
# Publishes FOLDER (a path relative to the repository root; default: the folder of the calling
# CMakeLists.txt) to TARGET as "FOLDER/...". A compiled library publishes it PUBLIC, an interface
# library INTERFACE, and an executable PRIVATE (a test's or a benchmark's own helpers are nobody
# else's business). When FOLDER holds internal/ (compiled libraries only), FOLDER/internal/ is
# left out of what is published, given to TARGET itself PRIVATE, and given to the new target
# TARGET_internal for the folder's tests and benchmarks.
function(quillfen_folder_headers target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  set(tree ${QUILLFEN_INCLUDE_TREES}/${target})

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()

  if(scope STREQUAL "PUBLIC")
    # A library folder's first internal/ re-runs the configure on the next build as well.
    file(GLOB internal LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/internal)
  endif()
  if(NOT IS_DIRECTORY ${source}/internal)
    quillfen_make_link(${tree}/${folder} ${source})
    target_include_directories(${target} ${scope} ${tree})
    return()
  endif()
  if(NOT scope STREQUAL "PUBLIC")
    message(FATAL_ERROR "${folder}/internal/: only a compiled library's folder may keep internal "
                        "headers (${target} is an ${type})")
  endif()

  quillfen_publish_entries(${tree}/${folder} ${source})
  target_include_directories(${target} PUBLIC ${tree})

  set(internal_tree ${QUILLFEN_INCLUDE_TREES}/${target}.internal)
  quillfen_make_link(${internal_tree}/${folder}/internal ${source}/internal)
  target_include_directories(${target} PRIVATE ${internal_tree})
  add_library(${target}_internal INTERFACE)
  target_include_directories(${target}_internal INTERFACE ${internal_tree})
  target_link_libraries(${target}_internal INTERFACE ${target})
  set_target_properties(${target}_internal PROPERTIES QUILLFEN_INTERNAL_FOLDER ${folder})
endfunction()

# quillfen_check_internal_links(DIRECTORY)
#
# Fails the configure when a target defined under DIRECTORY (and its subdirectories) links a
# TARGET_internal of quillfen_folder_headers from anywhere but the folder's own tests
# (tests/FOLDER), its benchmarks (bench/FOLDER) or the layer checks (tests/layers). A benchmark
# that times the stages of a folder below its own (the encoder's stage timer, which times the
# model's stages inside the encoder's) names that folder in its target property
# QUILLFEN_TIMES_STAGES_OF, and may link its internals too.
function(quillfen_check_internal_links directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source_dir})
    set(links "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${target} ${property})
      if(items)
        list(APPEND links ${items})
      endif()
    endforeach()
    foreach(item IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(NOT TARGET "${item}")
        continue()
      endif()
      get_target_property(folder ${item} QUILLFEN_INTERNAL_FOLDER)
      if(NOT folder)
        continue()
      endif()
      get_target_property(timed ${target} QUILLFEN_TIMES_STAGES_OF)
      if(timed AND where MATCHES "^bench/" AND folder IN_LIST timed)
        continue()
      endif()
      if(NOT where MATCHES "^(tests|bench)/${folder}(/|$)" AND NOT where STREQUAL "tests/layers")
        message(FATAL_ERROR "${target} (${where}/) links ${item}: the internal headers of "
                            "${folder}/ are for its own tests (tests/${folder}) and benchmarks "
                            "(bench/${folder}) only")
      endif()
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quillfen_check_internal_links(${subdirectory})
  endforeach()
endfunction()
