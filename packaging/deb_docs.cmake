# Run by CPack on the staged tree before it builds the Debian package: the
# man pages compressed and the Debian changelog added, as Debian's own
# packaging tools do it (gzip -9n: no name, no time stamp, so the same
# sources give the same package).
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(doc "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")

function(gzip_into source target)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man1/*.1")
if(NOT pages)
  message(FATAL_ERROR "no man pages in ${stage}")
endif()
foreach(page IN LISTS pages)
  gzip_into("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()

gzip_into("${CPACK_ZEP_SOURCE_DIR}/packaging/changelog" "${doc}/changelog.Debian.gz")
