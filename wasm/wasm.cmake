# The WebAssembly build, under emscripten's toolchain:
#   emcmake cmake -S . -B build-wasm && cmake --build build-wasm
# leaves the npm package packed as build-wasm/morvel-VERSION.tgz: the
# library and its glue as one ES module with the .wasm inside it, which
# Node and the browser load the same way (the browser's path, which Node 18
# has too: a module of emscripten's Node path needs CommonJS's __dirname,
# and sets handlers on the process that are the application's), the
# JavaScript face, its TypeScript declarations, the README and the licence.
find_program(MORVEL_NPM npm REQUIRED)
add_executable(morvel_wasm wasm/glue.cpp $<TARGET_OBJECTS:morvel_engine>)
target_include_directories(morvel_wasm PRIVATE ${PROJECT_SOURCE_DIR}/api)
set_target_properties(morvel_wasm PROPERTIES OUTPUT_NAME morvel_wasm SUFFIX .js
  LINKER_LANGUAGE CXX)
target_link_options(morvel_wasm PRIVATE
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createMorvel -sSINGLE_FILE=1
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=['_malloc','_free','_morvel_free','_morvel_version','_morvel_js_highlight','_morvel_js_style','_morvel_js_tokens','_morvel_js_check','_morvel_js_heap_in_use']"
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")

set(package ${PROJECT_BINARY_DIR}/package)
configure_file(wasm/package/package.json ${package}/package.json @ONLY)
set(tarball ${PROJECT_BINARY_DIR}/morvel-${PROJECT_VERSION}.tgz)
# The face once, in face.js; the entries that load the module each their
# way: index.js (top-level await), init.js (none), index.cjs (require).
set(morvel_js_files face.js index.js init.js index.cjs index.d.ts init.d.ts README.md)
list(TRANSFORM morvel_js_files PREPEND ${PROJECT_SOURCE_DIR}/wasm/package/
     OUTPUT_VARIABLE morvel_js_sources)
add_custom_command(OUTPUT ${tarball}
  COMMAND ${CMAKE_COMMAND} -E copy ${morvel_js_sources} ${PROJECT_SOURCE_DIR}/LICENSE ${package}/
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/wasm/package/face.js
          -DTO=${package}/face.cjs -P ${PROJECT_SOURCE_DIR}/wasm/commonjs.cmake
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:morvel_wasm> ${package}/morvel_wasm.js
  COMMAND ${CMAKE_COMMAND} -E env npm_config_cache=${PROJECT_BINARY_DIR}/npm-cache
          ${MORVEL_NPM} pack --silent --pack-destination ${PROJECT_BINARY_DIR} ${package}
  DEPENDS morvel_wasm ${package}/package.json ${morvel_js_sources} wasm/commonjs.cmake LICENSE
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "npm pack: morvel-${PROJECT_VERSION}.tgz"
  VERBATIM)
add_custom_target(morvel_npm ALL DEPENDS ${tarball})
