# pat2d-lab: the program's engine compiled to WebAssembly by Emscripten, as
# an ES module that Node can import (pat2d-engine.mjs) and inside one
# self-contained page (pat2d-lab.html). Included by CMakeLists.txt in place
# of everything else when the compiler is Emscripten.

# CLI11 is header-only. The folder made here holds it alone, so that the
# rest of the host's headers stay out of the wasm build.
find_path(PAT2D_CLI11_DIR CLI/CLI.hpp PATHS /usr/include /usr/local/include
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cli11)
file(CREATE_LINK ${PAT2D_CLI11_DIR}/CLI ${CMAKE_CURRENT_BINARY_DIR}/cli11/CLI SYMBOLIC)

# The same sources as the tools' shared code: grids, judging, files, the
# replay's trace and its writers, the sweep's trial and table, and the
# engine's layer.
add_library(pat2d_lab_engine STATIC ${PAT2D_ENGINE_SOURCES})
target_include_directories(pat2d_lab_engine PUBLIC src)
target_include_directories(pat2d_lab_engine SYSTEM PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/cli11)
target_link_libraries(pat2d_lab_engine PUBLIC pat2d_core)
# Every browser and Node that the lab is for runs wasm SIMD; the loops over
# all neurons vectorize with it.
# A failure throws, and the page's host catches it: WebAssembly's own
# exceptions, which cost nothing until one is thrown.
target_compile_options(pat2d_core PRIVATE -msimd128 -fwasm-exceptions)
target_compile_options(pat2d_lab_engine PRIVATE -msimd128 -fwasm-exceptions)
target_compile_definitions(pat2d_lab_engine PRIVATE PAT2D_VERSION="${PROJECT_VERSION}")
pat2d_embed(pat2d_lab_engine ${PAT2D_PAGE_ASSETS})

set(engineApi ${CMAKE_CURRENT_SOURCE_DIR}/src/lab/engine-api.js)
set(enginePre ${CMAKE_CURRENT_SOURCE_DIR}/src/lab/engine-pre.js)
add_executable(pat2d_engine src/lab/engine.cpp)
target_compile_options(pat2d_engine PRIVATE -fwasm-exceptions)
target_link_libraries(pat2d_engine PRIVATE pat2d_lab_engine)
set_target_properties(pat2d_engine PROPERTIES OUTPUT_NAME pat2d-engine SUFFIX .mjs
                                              LINK_DEPENDS "${engineApi};${enginePre}")
target_link_options(pat2d_engine PRIVATE
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createEngine -sSINGLE_FILE=1
  -sENVIRONMENT=web,node -sALLOW_MEMORY_GROWTH=1
  -fwasm-exceptions -lembind -sDYNAMIC_EXECUTION=0
  -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
  --extern-pre-js ${enginePre} --extern-post-js ${engineApi})

# The page: its HTML, CSS and JS from src/lab/page, the shared page assets,
# and the engine module, all inline in one file. Emscripten runs on Node, so
# Node assembles it. The workers' script is bundled as the page's is, with
# the protocol module they share: the page starts it from its text as a
# classic worker.
find_program(PAT2D_NODE node REQUIRED)
pat2d_bundle(labBundle src/lab/page/lab.js pat2d_lab MAP)
pat2d_bundle(workerBundle src/lab/page/worker.js pat2d_lab)
set(labSources
  src/lab/assemble.mjs src/lab/page/lab.html src/lab/page/lab.css
  src/common/page/measure.html src/common/page/measure.css src/common/page/base.css
  src/common/page/player.html src/common/page/player.css src/common/page/uplot/uPlot.min.css
  src/common/page/uplot/uPlot.iife.min.js pictures/letters-10x20.txt pictures/fashion-means.txt
  pictures/fashion-first.txt)
list(TRANSFORM labSources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pat2d-lab.html
  COMMAND ${PAT2D_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/src/lab/assemble.mjs ${CMAKE_CURRENT_SOURCE_DIR}
          $<TARGET_FILE:pat2d_engine> ${labBundle} ${workerBundle}
          ${CMAKE_CURRENT_BINARY_DIR}/pat2d-lab.html
  DEPENDS pat2d_engine ${labSources} ${labBundle} ${workerBundle}
  COMMENT "Assembling pat2d-lab.html" VERBATIM)
add_custom_target(pat2d_lab ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pat2d-lab.html)
