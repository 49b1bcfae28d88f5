# Makes face.cjs from face.js: the same code, its exports given to
# module.exports, so that the CommonJS entry holds no second copy to keep
# in step. cmake -DFROM=face.js -DTO=face.cjs -P commonjs.cmake
file(READ ${FROM} text)
string(REGEX MATCHALL "\nexport (function|const) [A-Za-z_]+" exported "${text}")
set(names "")
foreach(line IN LISTS exported)
  string(REGEX REPLACE ".* " "" name "${line}")
  string(APPEND names "  ${name},\n")
endforeach()
string(REGEX REPLACE "\nexport (function|const) " "\n\\1 " text "${text}")
file(WRITE ${TO} "'use strict';\n\n${text}\nmodule.exports = {\n${names}};\n")
