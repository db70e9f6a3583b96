# Read by CPack (CPACK_PROJECT_CONFIG_FILE) for a cross build's package: the
# Depends field from dpkg-shlibdeps run over the built programs with the
# cross sysroot's libraries (CPACK_ZEP_SYSROOT). Debian's cross libraries
# (libc6-arm64-cross, ...) carry shlibs files that name the target's own
# packages, but some with an architecture qualifier (libc6:arm64) and some
# under the cross package's name (libgcc-s1-arm64-cross); both are put back
# to the names the target's archive uses (libc6, libgcc-s1), with the
# versions the shlibs files give. Those files come without symbols files, so
# the versions are the libraries' own (libc6 >= 2.36), not the oldest that
# would do.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work "${CPACK_ZEP_BINARY_DIR}/cross-shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian" "${work}/DEBIAN" "${work}/usr/bin")
file(WRITE "${work}/debian/control" "")
set(programs "")
foreach(program IN LISTS CPACK_ZEP_PROGRAMS)
  get_filename_component(name "${program}" NAME)
  file(COPY "${program}" DESTINATION "${work}/usr/bin")
  list(APPEND programs "usr/bin/${name}")
endforeach()
execute_process(
  COMMAND dpkg-shlibdeps "-l${CPACK_ZEP_SYSROOT}/lib" -O ${programs}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT out MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps over ${programs} failed: ${status}\n${err}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${out}")
string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}( |,|$)" "\\1" depends "${depends}")
string(REGEX REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross( |,|$)" "\\1" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
file(REMOVE_RECURSE "${work}")
