# Run by cpack after it has installed the files to be packaged and before it
# packs them: a Debian package carries its man pages and its changelog
# gzipped, with no name or time stamp in the gzip header (gzip -n).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(MORVEL_GZIP gzip REQUIRED)
file(GLOB docs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/*/share/man/man1/*.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/*/share/doc/*/changelog")
foreach(doc IN LISTS docs)
  execute_process(COMMAND ${MORVEL_GZIP} -9n "${doc}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${doc} failed")
  endif()
endforeach()
