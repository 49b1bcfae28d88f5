# Run by cpack after it has built the packages. CPack gives a package with
# a shared library maintainer scripts that call ldconfig; Debian's library
# packages leave that to dpkg's trigger, which libmorvel1 declares. So its
# package is built again without them, its files and their times as they
# were, owned by root.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(MORVEL_DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^libmorvel[0-9]+_")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${MORVEL_DPKG_DEB} --raw-extract "${deb}" "${tree}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb} failed")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND ${MORVEL_DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${deb}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb --build ${deb} failed")
  endif()
endforeach()
