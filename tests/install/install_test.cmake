# Installs the build in BUILD_DIR under WORK_DIR, with DESTDIR and a prefix
# of its own, with a prefix alone and with DESTDIR and the prefix the build
# was configured with, and checks that both programs, both man pages, the
# copyright file, the systemd units and the examples are in place, that the
# units start the zep of that prefix (DESTDIR no part of its name), and that
# the programs run (in a cross build through EMULATOR, the command that runs
# the target's programs here).
if(NOT BUILD_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "BUILD_DIR and WORK_DIR must be given")
endif()

set(units zep.service zep.timer zep@.service zep@.timer zep-mail@.service)

# `root` is where the install put the tree, `prefix` the prefix it was given.
function(check_tree root prefix)
  set(files bin/zep bin/zepdump share/man/man1/zep.1 share/man/man1/zepdump.1
            share/doc/zep/copyright share/doc/zep/examples/zep.env)
  foreach(unit IN LISTS units)
    list(APPEND files lib/systemd/system/${unit} share/doc/zep/examples/${unit})
  endforeach()
  foreach(file IN LISTS files)
    if(NOT EXISTS "${root}/${file}")
      message(FATAL_ERROR "cmake --install did not put ${file} under ${root}")
    endif()
  endforeach()
  foreach(service zep.service zep@.service)
    foreach(dir lib/systemd/system share/doc/zep/examples)
      file(STRINGS "${root}/${dir}/${service}" exec REGEX "^ExecStart=")
      if(NOT exec STREQUAL "ExecStart=${prefix}/bin/zep /D:3")
        message(FATAL_ERROR "${root}/${dir}/${service} runs ${exec}, not ${prefix}/bin/zep")
      endif()
    endforeach()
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
check_tree("${WORK_DIR}/stage/opt/zep" /opt/zep)

execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install with a prefix failed: ${status}")
endif()
check_tree("${WORK_DIR}/prefix" "${WORK_DIR}/prefix")

# Without --prefix: the one the build was configured with.
load_cache("${BUILD_DIR}" READ_WITH_PREFIX build_ CMAKE_INSTALL_PREFIX)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${WORK_DIR}/configured"
    ${CMAKE_COMMAND} --install "${BUILD_DIR}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR alone failed: ${status}")
endif()
check_tree("${WORK_DIR}/configured${build_CMAKE_INSTALL_PREFIX}" "${build_CMAKE_INSTALL_PREFIX}")

file(REMOVE_RECURSE "${WORK_DIR}")
