# cmake -DMAKENSIS=... -DSCRIPT=quillfen.nsi -DVERSION=... -DFILES32=DIR -DFILES64=DIR
#       -DSTRIP=... -DSTAGE=DIR -DOUTFILE=PATH -P make_installer.cmake
#
# Copies both builds' module and host into STAGE/32 and STAGE/64 without their debug
# information and runs makensis on those copies; says which build is missing instead when a
# file is not there.
foreach(dir FILES32 FILES64)
  foreach(file QUILLFEN.ax quillfen-capture.exe)
    if(NOT EXISTS "${${dir}}/${file}")
      message(FATAL_ERROR "The installer needs ${${dir}}/${file}. The 32-bit files come from "
                          "the windows preset: cmake --preset windows && "
                          "cmake --build --preset windows (or set QUILLFEN_WINDOWS32_BIN).")
    endif()
  endforeach()
endforeach()
foreach(bits 32 64)
  file(REMOVE_RECURSE "${STAGE}/${bits}")
  file(MAKE_DIRECTORY "${STAGE}/${bits}")
  foreach(file QUILLFEN.ax quillfen-capture.exe)
    execute_process(
      COMMAND "${STRIP}" --strip-debug -o "${STAGE}/${bits}/${file}" "${FILES${bits}}/${file}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed (${result}) on ${FILES${bits}}/${file}")
    endif()
  endforeach()
endforeach()
execute_process(
  COMMAND "${MAKENSIS}" -V2 -NOCD "-DVERSION=${VERSION}" "-DFILES32=${STAGE}/32"
          "-DFILES64=${STAGE}/64" "-DOUTFILE=${OUTFILE}" "${SCRIPT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result}) on ${SCRIPT}")
endif()
