# Run by cmake --install after the shared library is in place (Linux only).
# The loader finds a library through its cache, not by looking: an install
# into a folder that the loader's configuration names renews that cache
# (as root, not staged under DESTDIR), as library installs do; anywhere
# else the install says how programs will find the library.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(IS_ABSOLUTE "${morvel_libdir}")
  set(dir "${morvel_libdir}")
else()
  set(dir "${CMAKE_INSTALL_PREFIX}/${morvel_libdir}")
endif()
get_filename_component(dir "${dir}" REALPATH)
find_program(morvel_ldconfig ldconfig PATHS /sbin /usr/sbin NO_CACHE)
if(NOT morvel_ldconfig)
  return()
endif()
# The folders the loader's configuration names, as ldconfig reads it,
# each on a line of its own ("/usr/local/lib: (from ...)").
execute_process(COMMAND "${morvel_ldconfig}" -v -N OUTPUT_VARIABLE scanned ERROR_QUIET)
string(FIND "${scanned}" "\n${dir}:" listed)
if(listed EQUAL -1)
  string(FIND "${scanned}" "${dir}:" at)
  if(at EQUAL 0)
    set(listed 0)
  endif()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT listed EQUAL -1 AND uid STREQUAL "0")
  execute_process(COMMAND "${morvel_ldconfig}" RESULT_VARIABLE failed)
  if(NOT failed)
    message(STATUS "morvel: ldconfig: the loader finds libmorvel.so.1 in ${dir}")
    return()
  endif()
endif()
if(NOT listed EQUAL -1)
  message(STATUS "morvel: run ldconfig as root, so that the loader finds libmorvel.so.1 in ${dir}")
else()
  message(STATUS "morvel: the loader does not look in ${dir}: link programs with "
                 "-Wl,-rpath,${dir} or set LD_LIBRARY_PATH=${dir}")
endif()
