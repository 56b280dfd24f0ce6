# Runs the table generator into OUT_DIR and requires each file it writes to equal the one checked
# in under SOURCE_DIR. Arguments: GENERATOR, SOURCE_DIR, OUT_DIR.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
foreach(name fft_rotation_tables.cc model_window_tables.cc spreading_tables.cc)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}"
                          "${SOURCE_DIR}/${name}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "psycho/${name} is not what tools/tablegen/psycho_tablegen writes")
  endif()
endforeach()
