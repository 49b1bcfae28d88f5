# What a developer of another program gets: the header, the shared and the
# static library, morvel.pc for pkg-config, and a CMake package whose target
# morvel::morvel is the shared library (morvel::morvel_static the other).
include(CMakePackageConfigHelpers)

set_target_properties(morvel_shared PROPERTIES EXPORT_NAME morvel)
set_target_properties(morvel_static PROPERTIES EXPORT_NAME morvel_static)
target_include_directories(morvel_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/api> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(morvel_static INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/api> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS morvel_shared EXPORT morvel-targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS morvel_static EXPORT morvel-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES api/morvel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# The loader's cache renewed, or the way to the library told.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  install(CODE "set(morvel_libdir \"${CMAKE_INSTALL_LIBDIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/loader_cache.cmake\")" COMPONENT library)
endif()

# Found from its own place, so that a package installed anywhere finds
# its files.
file(RELATIVE_PATH morvel_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" morvel_pc_to_prefix "${morvel_pc_to_prefix}")
configure_file(api/morvel.pc.in ${PROJECT_BINARY_DIR}/morvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/morvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

set(morvel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/morvel)
install(EXPORT morvel-targets NAMESPACE morvel:: DESTINATION ${morvel_cmake_dir}
  COMPONENT development)
file(WRITE ${PROJECT_BINARY_DIR}/morvelConfig.cmake
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/morvel-targets.cmake\")\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/morvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/morvelConfig.cmake ${PROJECT_BINARY_DIR}/morvelConfigVersion.cmake
  DESTINATION ${morvel_cmake_dir} COMPONENT development)
