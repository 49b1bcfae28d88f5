# Read by cpack for each generator. Each Debian package's description starts
# with its own synopsis, which the common summary would otherwise precede.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
