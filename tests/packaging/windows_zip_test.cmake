# Makes the Windows zip of the build in BUILD_DIR under WORK_DIR, as
# `make zip` makes it, unpacks it and checks what a sysop gets on Windows:
# exactly the two programs, README.txt, zep-task.cmd and zep-task.xml in one
# folder; the texts with CR LF line ends; the task in UTF-16 with its byte
# order mark and a declaration that says so (schtasks /XML refuses a task in
# UTF-8), which an XML parser reads whole and schtasks registers (through
# EMULATOR, wine here); zep-task.cmd running zep.exe into its log; the
# programs without debug information, and running.
foreach(var SOURCE_DIR BUILD_DIR WORK_DIR VERSION OBJDUMP)
  if(NOT ${var})
    message(FATAL_ERROR "${var} must be given")
  endif()
endforeach()

set(name zep-${VERSION}-win64)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
    -DSTRIP=${STRIP} -DOUT_DIR=${WORK_DIR} -P ${SOURCE_DIR}/packaging/windows_zip.cmake
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "the zip could not be made: ${failed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/${name}.zip
  WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the zip could not be unpacked: ${failed}")
endif()

file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
list(SORT entries)
set(expected ${name}/README.txt ${name}/zep-task.cmd ${name}/zep-task.xml ${name}/zep.exe
  ${name}/zepdump.exe)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the zip holds ${entries}, not ${expected}")
endif()
set(dir ${WORK_DIR}/unpacked/${name})
# The folder as the emulated Windows names it (wine's Z: is this machine's
# root).
if(EMULATOR)
  set(windows_dir "Z:${dir}")
else()
  set(windows_dir "${dir}")
endif()

# A text file whose every line ends with CR LF, and which says what
# `source` says. (file(READ) reads a text line by line, CR LF as LF, so the
# line ends are looked at in the file's bytes.)
function(check_windows_text path source)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REPLACE "0d 0a " "" bytes " ${bytes}")
  if(bytes MATCHES " 0[ad] ")
    message(FATAL_ERROR "${path} has a line that does not end with CR LF")
  endif()
  file(READ ${path} text)
  if(NOT text STREQUAL source)
    message(FATAL_ERROR "${path} does not say what its source says")
  endif()
endfunction()

foreach(pair "README.txt|README.md" "zep-task.cmd|contrib/windows/zep-task.cmd")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 source)
  file(READ ${SOURCE_DIR}/${source} source_text)
  check_windows_text(${dir}/${file} "${source_text}")
endforeach()

# The task: FF FE, then the source's text in UTF-16 (little-endian), its
# declaration saying UTF-16.
file(READ ${dir}/zep-task.xml mark HEX LIMIT 2)
if(NOT mark STREQUAL "fffe")
  message(FATAL_ERROR "zep-task.xml begins with ${mark}, not the UTF-16 byte order mark fffe")
endif()
execute_process(COMMAND iconv -f UTF-16LE -t UTF-8 ${dir}/zep-task.xml
  OUTPUT_FILE ${WORK_DIR}/zep-task.utf8 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zep-task.xml is not UTF-16 text: ${failed}")
endif()
file(READ ${WORK_DIR}/zep-task.utf8 mark HEX LIMIT 3)
file(READ ${WORK_DIR}/zep-task.utf8 first_line LIMIT 48)
if(NOT mark STREQUAL "efbbbf" OR NOT first_line MATCHES "^...<\\?xml version=\"1.0\" encoding=\"UTF-16\"\\?>\n")
  message(FATAL_ERROR "zep-task.xml does not declare UTF-16 on its first line, after the mark")
endif()
file(READ ${SOURCE_DIR}/contrib/windows/zep-task.xml source_task)
string(REPLACE "encoding=\"UTF-8\"?>" "encoding=\"UTF-16\"?>" source_task "${source_task}")
execute_process(COMMAND tail -c +4 ${WORK_DIR}/zep-task.utf8 OUTPUT_FILE ${WORK_DIR}/zep-task.txt)
check_windows_text(${WORK_DIR}/zep-task.txt "${source_task}")

# The programs: no debug information left, and each runs.
foreach(program zep.exe zepdump.exe)
  execute_process(COMMAND ${OBJDUMP} -h ${dir}/${program} OUTPUT_VARIABLE sections
    RESULT_VARIABLE failed)
  if(failed OR NOT sections MATCHES "\\.text")
    message(FATAL_ERROR "${OBJDUMP} cannot read ${program}: ${failed}")
  endif()
  if(sections MATCHES "\\.debug_")
    message(FATAL_ERROR "${program} in the zip still holds its debug information")
  endif()
  string(REGEX REPLACE "\\.exe$" "" word ${program})
  execute_process(COMMAND ${EMULATOR} ${dir}/${program} --version OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^${word} \\(ZEP\\) ${VERSION}")
    message(FATAL_ERROR "${program} from the zip does not run: ${status} ${out}")
  endif()
endforeach()

# The task parsed whole as UTF-16 by an XML parser.
find_program(XMLLINT xmllint)
if(NOT XMLLINT)
  set(skipped "skipped: the XML parse of zep-task.xml needs xmllint (Debian: libxml2-utils)")
else()
  execute_process(COMMAND ${XMLLINT} --noout ${dir}/zep-task.xml RESULT_VARIABLE failed
    ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "zep-task.xml is not well-formed XML in the encoding it declares: ${error}")
  endif()
endif()

# schtasks reads the task and registers it. Wine's schtasks checks less
# than Windows': it reads the file as its byte order mark says (UTF-16
# without the mark is refused), but takes a declaration that disagrees with
# the bytes, and elements that Windows refuses; the byte checks above stand
# for the declaration.
set(task_name "ZEP zip test")
set(task_file "${windows_dir}/zep-task.xml")
execute_process(COMMAND ${EMULATOR} schtasks /Create /TN ${task_name} /XML ${task_file} /F
  TIMEOUT 60 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
execute_process(COMMAND ${EMULATOR} schtasks /Delete /TN ${task_name} /F OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "schtasks did not register zep-task.xml: ${status} ${out}")
endif()

# zep-task.cmd runs the zep.exe beside it with the drive it sets, each
# night's console lines after the last night's in zep-nightly.log (the
# example's drive D:\dosbox\c is not there, which the log says).
foreach(night 1 2)
  execute_process(COMMAND ${EMULATOR} cmd /c ${windows_dir}/zep-task.cmd TIMEOUT 60 RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
endforeach()
file(STRINGS ${dir}/zep-nightly.log banners REGEX "^ZEP run of ")
file(STRINGS ${dir}/zep-nightly.log drive REGEX "ZEP_DRIVE_C=D:.dosbox.c: no such directory")
list(LENGTH banners runs)
if(NOT runs EQUAL 2 OR NOT drive)
  message(FATAL_ERROR "zep-task.cmd twice left ${runs} runs in zep-nightly.log, its drive "
    "${drive}")
endif()

if(skipped)
  message("${skipped}")
endif()
