# Run by `cmake --install` (and so by `make install` and CPack): the systemd
# units, their ExecStart naming zep under the prefix of this install (the one
# `--prefix` gives, or the one the build was configured with), into systemd's
# unit directory under that prefix and, with the environment file, among the
# examples. DESTDIR is honoured by file(INSTALL), and is no part of the path
# a unit names. ZEP_UNIT_SOURCE, ZEP_UNIT_STAGE, ZEP_INSTALL_BINDIR,
# ZEP_INSTALL_UNITDIR and ZEP_INSTALL_EXAMPLESDIR are set by the build.
function(zep_full_path dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

zep_full_path("${ZEP_INSTALL_BINDIR}" ZEP_BINDIR)
zep_full_path("${ZEP_INSTALL_UNITDIR}" unit_dir)
zep_full_path("${ZEP_INSTALL_EXAMPLESDIR}" examples_dir)

# A stage of this destination's own: installs to several places may run at once.
string(UUID stage_name NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8
       NAME "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}" TYPE SHA1)
set(stage "${ZEP_UNIT_STAGE}/${stage_name}")
file(REMOVE_RECURSE "${stage}")
set(units)
foreach(unit zep.service zep@.service)
  configure_file("${ZEP_UNIT_SOURCE}/${unit}.in" "${stage}/${unit}" @ONLY)
  list(APPEND units "${stage}/${unit}")
endforeach()
foreach(unit zep.timer zep@.timer zep-mail@.service)
  list(APPEND units "${ZEP_UNIT_SOURCE}/${unit}")
endforeach()

file(INSTALL ${units} DESTINATION "${unit_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL ${units} "${ZEP_UNIT_SOURCE}/zep.env" DESTINATION "${examples_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${stage}")
