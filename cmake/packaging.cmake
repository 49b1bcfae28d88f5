# The packages, all named by project(VERSION):
#   cpack -G DEB                          morvel_<version>_<arch>.deb, the programs,
#                                         libmorvel1_... and libmorvel-dev_... (Linux build)
#   cpack -G ZIP                          morvel-<version>-win64.zip (mingw-w64 build)
#   cpack --config CPackSourceConfig.cmake  morvel-<version>.tar.gz
# Set SOURCE_DATE_EPOCH (python3 packaging/source_date.py: the last commit's
# time, or outside git the newest file's) for the same bytes on every build
# of one commit.
set(CPACK_PACKAGE_NAME morvel)
set(CPACK_PACKAGE_VENDOR "morvel developers")
set(CPACK_PACKAGE_CONTACT "morvel developers <morvel@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian packages each have their own synopsis, as the first line of
# their description (packaging/cpack_options.cmake); the archives take this.
set(morvel_summary "turn C and C++ source into web pages")
# Lines of at most 80 columns, as Debian's control files want them.
set(morvel_description
  "Five small programs that turn C or C++ source into one complete web page,"
  "with its tokens marked up and the characters that markup reserves escaped."
  "morvel-html5 writes a UTF-8 HTML page, or a fragment for a page of one's"
  "own, with numbered, linkable lines and every token marked as the compiler"
  "reads it; morvel-xhtml10, morvel-xhtml11, morvel-html401 and"
  "morvel-html32 write Shift_JIS pages in the older formats. One pass,"
  "constant memory. morvel-site writes a whole tree as a static site, every"
  "#include and name linked to its definition.")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${morvel_summary}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${morvel_description})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Three packages: the programs, the shared library, and what a developer
# builds against it. The programs hold the engine themselves.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development)
if(TARGET morvel_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME morvel)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libmorvel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmorvel-dev)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION text)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The extension is built for the Python of this machine, and needs the
# library of this build: its Depends are given, not worked out.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-morvel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
if(MORVEL_PYTHON_VERSION)
  string(REGEX MATCH "^[0-9]+" morvel_python_major "${MORVEL_PYTHON_VERSION}")
  string(REGEX MATCH "[0-9]+$" morvel_python_minor "${MORVEL_PYTHON_VERSION}")
  math(EXPR morvel_python_next "${morvel_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "libmorvel${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION}), libc6, python3 (>= ${MORVEL_PYTHON_VERSION}~), python3 (<< ${morvel_python_major}.${morvel_python_next}), python3-pygments")
endif()
string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
  "C and C++ as the compiler reads them, for Pygments, Sphinx, MkDocs, Jupyter"
  "The Python binding of libmorvel: pages, fragments and marked spans of C"
  "and C++ source as morvel-html5 writes them, a Pygments lexer (morvel-cpp,"
  "morvel-c) that reads every token as the compiler does, a Sphinx"
  "extension (morvel.sphinx) and an nbconvert exporter (morvel-html).")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libmorvel${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs through dpkg's trigger, as Debian's library packages do it.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/triggers)
string(JOIN "\n" CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${morvel_summary}" ${morvel_description})
string(JOIN "\n" CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "library that turns C and C++ source into web pages"
  "libmorvel reads C and C++ source as the compiler does, in any of the"
  "encodings that browsers read, and writes it as HTML with every token"
  "marked: a whole page, a fragment or lines, in memory or streamed in"
  "constant memory, with the style sheet; or gives the marked spans, for"
  "tools that draw the code themselves. This package holds the shared"
  "library.")
string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "library that turns C and C++ source into web pages (development files)"
  "libmorvel reads C and C++ source as the compiler does, in any of the"
  "encodings that browsers read, and writes it as HTML with every token"
  "marked, or gives the marked spans. This package holds the header"
  "morvel.h, the static library, and the files that pkg-config and CMake"
  "find it by.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/compress_docs.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/library_scripts.cmake)

# What the README's first command needs to build and test, and nothing of
# git, build folders or npm's packages. The patterns are anchored at the
# source folder, whose own path may hold anything: its regular-expression
# characters are escaped, twice, since CPack reads the patterns back from
# CPackSourceConfig.cmake, which undoes one level of backslashes.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\\\\\1" morvel_source_pattern
                     "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME morvel-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "^${morvel_source_pattern}/\\\\.git(/|$)"
    "^${morvel_source_pattern}/_CPack_Packages/")
# And what git leaves out, as .gitignore says it (what pip and the builds
# leave in the tree: python/build, *.egg-info), so that the two lists
# cannot part: a pattern with a slash before it is anchored at the top, one
# with a slash after it names a folder, * stands for any name's part.
file(STRINGS ${PROJECT_SOURCE_DIR}/.gitignore morvel_git_ignores REGEX "^[^#]")
foreach(pattern IN LISTS morvel_git_ignores)
  string(REGEX REPLACE "([][+.()^$?|\\\\])" "\\\\\\\\\\1" regex "${pattern}")
  string(REPLACE "*" "[^/]*" regex "${regex}")
  if(regex MATCHES "/$")
    set(end "")
  else()
    set(end "(/|$)")
  endif()
  if(regex MATCHES "^/")
    list(APPEND CPACK_SOURCE_IGNORE_FILES "^${morvel_source_pattern}${regex}${end}")
  else()
    list(APPEND CPACK_SOURCE_IGNORE_FILES "/${regex}${end}")
  endif()
endforeach()
include(CPack)
