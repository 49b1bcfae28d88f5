# The Python binding for the Debian package python3-morvel: the extension
# built against this build's shared library by Debian's Python, installed
# where Debian's Python finds packages, with the metadata that carries its
# entry points (the Pygments plugin, the nbconvert exporter). Only cpack
# installs it; pip installs python/ anywhere else.
option(MORVEL_PYTHON_PACKAGE "Build the Python binding for the package python3-morvel" ON)
if(NOT MORVEL_PYTHON_PACKAGE)
  return()
endif()
find_program(MORVEL_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MORVEL_DEBIAN_PYTHON)
  message(STATUS "morvel: no /usr/bin/python3: the package python3-morvel is not built")
  return()
endif()
execute_process(
  COMMAND ${MORVEL_DEBIAN_PYTHON} -c
          "import sysconfig; print(sysconfig.get_paths()['include']); print(sysconfig.get_config_var('EXT_SUFFIX')); import sys; print('%d.%d' % sys.version_info[:2])"
  OUTPUT_VARIABLE morvel_python_facts OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
string(REPLACE "\n" ";" morvel_python_facts "${morvel_python_facts}")
list(LENGTH morvel_python_facts count)
if(failed OR NOT count EQUAL 3)
  message(STATUS "morvel: /usr/bin/python3 gave no build facts: python3-morvel is not built")
  return()
endif()
list(GET morvel_python_facts 0 morvel_python_include)
list(GET morvel_python_facts 1 morvel_python_suffix)
list(GET morvel_python_facts 2 morvel_python_version)
if(NOT EXISTS ${morvel_python_include}/Python.h)
  message(STATUS "morvel: no Python.h (Debian: python3-dev): python3-morvel is not built")
  return()
endif()
enable_language(C)
add_library(morvel_python MODULE python/morvel/_morvel.c)
target_include_directories(morvel_python PRIVATE ${morvel_python_include})
target_link_libraries(morvel_python PRIVATE morvel_shared)
set_target_properties(morvel_python PROPERTIES PREFIX "" OUTPUT_NAME _morvel
  SUFFIX ${morvel_python_suffix} C_STANDARD 99 C_EXTENSIONS OFF
  # No path of this build in it, so that every build makes the same bytes.
  SKIP_BUILD_RPATH ON BUILD_WITH_INSTALL_RPATH ON
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/python/morvel)
set(morvel_site lib/python3/dist-packages)
install(TARGETS morvel_python LIBRARY DESTINATION ${morvel_site}/morvel COMPONENT python
        EXCLUDE_FROM_ALL)
install(FILES python/morvel/__init__.py python/morvel/lexer.py python/morvel/sphinx.py
              python/morvel/nbconvert.py
        DESTINATION ${morvel_site}/morvel COMPONENT python EXCLUDE_FROM_ALL)
set(dist_info ${PROJECT_BINARY_DIR}/python/morvel-${PROJECT_VERSION}.dist-info)
configure_file(python/packaging/METADATA.in ${dist_info}/METADATA @ONLY)
configure_file(python/packaging/entry_points.txt ${dist_info}/entry_points.txt COPYONLY)
file(WRITE ${dist_info}/top_level.txt "morvel\n")
file(WRITE ${dist_info}/INSTALLER "dpkg\n")
install(DIRECTORY ${dist_info} DESTINATION ${morvel_site} COMPONENT python EXCLUDE_FROM_ALL)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-morvel COMPONENT python
        EXCLUDE_FROM_ALL)
set(MORVEL_PYTHON_VERSION ${morvel_python_version})
