# The Debian package that `make package` builds (CPack's DEB generator):
# both programs, both man pages, the systemd units (in systemd's unit
# directory, and among the examples with the environment file), the
# copyright file and the Debian changelog, under /usr.

# systemd's unit directory, under the prefix when relative: /usr/lib/systemd/system
# for the package, /usr/local/lib/systemd/system for a /usr/local install
# (both are on systemd's search path).
set(ZEP_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING
    "Where the systemd units are installed (relative: under the prefix)")
# The units name the installed zep, so they are made at install time, when
# the prefix is known (cmake --install --prefix changes it).
install(CODE "
  set(ZEP_UNIT_SOURCE \"${CMAKE_SOURCE_DIR}/contrib/systemd\")
  set(ZEP_UNIT_STAGE \"${CMAKE_BINARY_DIR}/systemd-units\")
  set(ZEP_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZEP_INSTALL_UNITDIR \"${ZEP_SYSTEMD_UNITDIR}\")
  set(ZEP_INSTALL_EXAMPLESDIR \"${CMAKE_INSTALL_DOCDIR}/examples\")")
install(SCRIPT packaging/install_units.cmake)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZEP developers <zep@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nightly echomail check for a DOS bulletin-board host")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZEP runs on Linux beside a DOS bulletin-board host (for instance one in\n"
    "DOSBox) and reads the host's files every night: the routing file, the echo\n"
    "list, the mail bagger's log and the incoming mail directory. It keeps a\n"
    "table of every echo the host carries and writes two DOS text reports: the\n"
    "echos not received for some days, and the places where the host's files\n"
    "disagree. zepdump shows and checks that table.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
  # A cross build (cmake/*.cmake names the architecture): dpkg-shlibdeps
  # reads the programs' libraries in the cross sysroot, and its answer is
  # put in the target archive's names (packaging/cross_depends.cmake).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_ZEP_SYSROOT ${CMAKE_FIND_ROOT_PATH})
  set(CPACK_ZEP_BINARY_DIR ${CMAKE_BINARY_DIR})
  set(CPACK_ZEP_PROGRAMS ${CMAKE_BINARY_DIR}/zep ${CMAKE_BINARY_DIR}/zepdump)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cross_depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb_docs.cmake)
set(CPACK_ZEP_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
