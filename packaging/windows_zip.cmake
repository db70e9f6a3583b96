# Makes zep-<version>-win64.zip in the build directory (make zip): zep.exe
# and zepdump.exe, the README as Windows text (README.txt, CR LF) and the
# Task Scheduler example of contrib/windows/ in place of the systemd units,
# the task in UTF-16 with its byte order mark, as schtasks /XML reads a task
# (and as the Task Scheduler writes one). Run with -DSOURCE_DIR= -DBUILD_DIR=
# -DVERSION= (and -DSTRIP=, the toolchain's strip: the programs go without
# their debug information, which stays in the build's own copies; -DOUT_DIR=
# for the zip somewhere other than the build directory).
foreach(var SOURCE_DIR BUILD_DIR VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "${var} must be given")
  endif()
endforeach()
if(NOT OUT_DIR)
  set(OUT_DIR ${BUILD_DIR})
endif()

set(name zep-${VERSION}-win64)
set(stage ${OUT_DIR}/zip/${name})
file(REMOVE_RECURSE ${OUT_DIR}/zip)
file(MAKE_DIRECTORY ${stage})
file(COPY ${BUILD_DIR}/zep.exe ${BUILD_DIR}/zepdump.exe DESTINATION ${stage})
if(STRIP)
  execute_process(COMMAND ${STRIP} ${stage}/zep.exe ${stage}/zepdump.exe RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the programs could not be stripped")
  endif()
endif()

# A text as Windows keeps it: every line ended with CR LF (file(READ) has
# read a CR LF as LF).
function(windows_lines var)
  string(REPLACE "\n" "\r\n" text "${${var}}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
function(windows_text from to)
  file(READ ${from} text)
  windows_lines(text)
  file(WRITE ${to} "${text}")
endfunction()

windows_text(${SOURCE_DIR}/README.md ${stage}/README.txt)
windows_text(${SOURCE_DIR}/contrib/windows/zep-task.cmd ${stage}/zep-task.cmd)

# The task: its declaration says UTF-16, and iconv (glibc's) writes it so,
# after the byte order mark (U+FEFF, given in UTF-8 before the text).
file(READ ${SOURCE_DIR}/contrib/windows/zep-task.xml task)
string(REPLACE "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" utf16_task "${task}")
if(utf16_task STREQUAL task)
  message(FATAL_ERROR "zep-task.xml does not begin with the UTF-8 declaration this script replaces")
endif()
windows_lines(utf16_task)
file(WRITE ${OUT_DIR}/zip/task.utf8 "${utf16_task}")
execute_process(
  COMMAND sh -c "printf '\\357\\273\\277' && cat \"$0\"" ${OUT_DIR}/zip/task.utf8
  COMMAND iconv -f UTF-8 -t UTF-16LE
  OUTPUT_FILE ${stage}/zep-task.xml
  RESULT_VARIABLE failed)
file(REMOVE ${OUT_DIR}/zip/task.utf8)
if(failed)
  message(FATAL_ERROR "zep-task.xml could not be written as UTF-16 (iconv)")
endif()

file(REMOVE ${OUT_DIR}/${name}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT_DIR}/${name}.zip --format=zip ${name}
  WORKING_DIRECTORY ${OUT_DIR}/zip
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the zip could not be made")
endif()
message(STATUS "${OUT_DIR}/${name}.zip")
