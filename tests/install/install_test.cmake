# Installs the build in BUILD_DIR under WORK_DIR, once with DESTDIR and a
# prefix of its own and once with a prefix alone, and checks that both
# programs, both man pages, the copyright file and the systemd examples are
# in place and the programs run (in a cross build through EMULATOR, the
# command that runs the target's programs here).
if(NOT BUILD_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "BUILD_DIR and WORK_DIR must be given")
endif()

function(check_tree root)
  foreach(file bin/zep bin/zepdump share/man/man1/zep.1 share/man/man1/zepdump.1
               share/doc/zep/copyright share/doc/zep/examples/zep.service
               share/doc/zep/examples/zep.timer share/doc/zep/examples/zep.env)
    if(NOT EXISTS "${root}/${file}")
      message(FATAL_ERROR "cmake --install did not put ${file} under ${root}")
    endif()
  endforeach()
  execute_process(COMMAND ${EMULATOR} "${root}/bin/zepdump" --version
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^zepdump \\(ZEP\\) ")
    message(FATAL_ERROR "the installed zepdump does not run: ${status} ${out}")
  endif()
  # Without GTPATH zep stops at once, having written nothing.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=GTPATH ${EMULATOR} "${root}/bin/zep"
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 1 OR NOT out STREQUAL "Zeprolinewatcher - Version 1.10")
    message(FATAL_ERROR "the installed zep does not run: ${status} ${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${WORK_DIR}/stage"
    ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /opt/zep
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed: ${status}")
endif()
check_tree("${WORK_DIR}/stage/opt/zep")

execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install with a prefix failed: ${status}")
endif()
check_tree("${WORK_DIR}/prefix")

file(REMOVE_RECURSE "${WORK_DIR}")
