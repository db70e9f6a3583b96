# Makes zep-<version>-win64.zip in the build directory (make zip): zep.exe
# and zepdump.exe, the README as Windows text (README.txt, CR LF) and the
# Task Scheduler example of contrib/windows/ in place of the systemd units.
# Run with -DSOURCE_DIR= -DBUILD_DIR= -DVERSION= (and -DSTRIP=, the
# toolchain's strip: the programs go without their debug information, which
# stays in the build's own copies).
foreach(var SOURCE_DIR BUILD_DIR VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "${var} must be given")
  endif()
endforeach()

set(name zep-${VERSION}-win64)
set(stage ${BUILD_DIR}/zip/${name})
file(REMOVE_RECURSE ${BUILD_DIR}/zip)
file(MAKE_DIRECTORY ${stage})
file(COPY ${BUILD_DIR}/zep.exe ${BUILD_DIR}/zepdump.exe DESTINATION ${stage})
if(STRIP)
  execute_process(COMMAND ${STRIP} ${stage}/zep.exe ${stage}/zepdump.exe RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the programs could not be stripped")
  endif()
endif()

# A text file as Windows keeps it: every line ended with CR LF.
function(windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()

windows_text(${SOURCE_DIR}/README.md ${stage}/README.txt)
foreach(file zep-task.cmd zep-task.xml)
  windows_text(${SOURCE_DIR}/contrib/windows/${file} ${stage}/${file})
endforeach()

file(REMOVE ${BUILD_DIR}/${name}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${BUILD_DIR}/${name}.zip --format=zip ${name}
  WORKING_DIRECTORY ${BUILD_DIR}/zip
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the zip could not be made")
endif()
message(STATUS "${BUILD_DIR}/${name}.zip")
