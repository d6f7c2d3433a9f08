# The web build (tools/build-web, docs/web.md): emscripten's compiler, with pthreads unless
# CITYWALK_WEB_THREADS is OFF, and the outside libraries from the folders in CITYWALK_WEB_DEPS (each
# with include/ and lib/, built by tools/build-web from Debian's source packages). The targets
# carry the native build's names, so the modules link them unchanged. No tests, benchmarks or
# desktop window here.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "CITYWALK_WEB builds with emscripten's toolchain: use tools/build-web")
endif()

option(CITYWALK_WEB_THREADS "Web build with pthreads (needs SharedArrayBuffer: cross-origin isolation in a browser)" ON)
set(CITYWALK_WEB_DEPS "" CACHE STRING "The dependency folders tools/build-web made (a list)")
if(NOT CITYWALK_WEB_DEPS)
  message(FATAL_ERROR "CITYWALK_WEB_DEPS is empty: tools/build-web builds the libraries and passes it")
endif()

# The code throws and catches (script errors, command-line errors, JSON): emscripten's exception
# support is on. libc++ 13 has only <experimental/coroutine> (core/coroutine_compat.h maps it),
# which clang 14 calls deprecated at every coroutine.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
if(CITYWALK_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

# The header-only libraries (the -dev packages' headers): visible to every target, as
# /usr/include is natively.
list(GET CITYWALK_WEB_DEPS 0 CITYWALK_WEB_HEADERS)
include_directories(SYSTEM ${CITYWALK_WEB_HEADERS}/include)

# citywalk_web_library(TARGET HEADER [LIBS name...] [DEFINES ...] [DEPS target...] [OPTIONAL])
# An imported target for a library found in CITYWALK_WEB_DEPS by its HEADER (under include/) and
# its static LIBS (under lib/); OPTIONAL leaves it out when it is not there.
function(citywalk_web_library target header)
  cmake_parse_arguments(L "OPTIONAL" "INCLUDE_SUFFIX" "LIBS;DEFINES;DEPS" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}" id)
  find_path(CITYWALK_WEB_${id}_INCLUDE ${header} PATHS ${CITYWALK_WEB_DEPS} PATH_SUFFIXES include/${L_INCLUDE_SUFFIX}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT CITYWALK_WEB_${id}_INCLUDE)
    if(L_OPTIONAL)
      return()
    endif()
    message(FATAL_ERROR "Web build: ${header} (for ${target}) is in none of CITYWALK_WEB_DEPS")
  endif()
  set(libs "")
  foreach(lib ${L_LIBS})
    find_library(CITYWALK_WEB_${id}_${lib} NAMES ${lib} PATHS ${CITYWALK_WEB_DEPS} PATH_SUFFIXES lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    list(APPEND libs ${CITYWALK_WEB_${id}_${lib}})
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${CITYWALK_WEB_${id}_INCLUDE})
  target_link_libraries(${target} INTERFACE ${libs} ${L_DEPS})
  target_compile_definitions(${target} INTERFACE ${L_DEFINES})
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL) # -pthread is on every compile and link
citywalk_web_library(glm::glm glm/glm.hpp)
citywalk_web_library(nlohmann_json::nlohmann_json nlohmann/json.hpp)
citywalk_web_library(CLI11::CLI11 CLI/CLI.hpp)
citywalk_web_library(fmt::fmt fmt/format.h LIBS fmt)
# spdlog as headers (its source is in the header files), with the fmt library as Debian builds it.
citywalk_web_library(spdlog::spdlog spdlog/spdlog.h DEFINES SPDLOG_FMT_EXTERNAL DEPS fmt::fmt)
citywalk_web_library(ZLIB::ZLIB zlib.h LIBS z)
citywalk_web_library(meshoptimizer::meshoptimizer meshoptimizer.h LIBS meshoptimizer)
citywalk_web_library(PkgConfig::BULLET btBulletDynamicsCommon.h INCLUDE_SUFFIX bullet
                     LIBS BulletDynamics BulletCollision LinearMath)
# For the page (a later stage): SDL2, SDL2_mixer and Dear ImGui with its SDL2 and OpenGL ES 3 backends.
citywalk_web_library(PkgConfig::SDL2 SDL.h INCLUDE_SUFFIX SDL2 LIBS SDL2 OPTIONAL)
citywalk_web_library(PkgConfig::SDL2_MIXER SDL_mixer.h INCLUDE_SUFFIX SDL2 LIBS SDL2_mixer DEPS PkgConfig::SDL2 OPTIONAL)
citywalk_web_library(PkgConfig::IMGUI imgui.h INCLUDE_SUFFIX imgui LIBS imgui DEPS PkgConfig::SDL2 OPTIONAL)

# The headless runner under node: the real files through node (NODERAWFS, so --scene, --script
# and the data folders are plain paths), memory that grows, the exit code handed to node. Threads
# come from a pool of workers started before main(), so that a thread starts while main() waits
# for it (a background load in a headless run).
set(CITYWALK_WEB_NODE_LINK_OPTIONS -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
if(CITYWALK_WEB_THREADS)
  list(APPEND CITYWALK_WEB_NODE_LINK_OPTIONS -sPTHREAD_POOL_SIZE=2 -Wno-pthreads-mem-growth)
endif()

# The page (src/app/web/index.html): the desktop window's front end on a WebGL 2 canvas. The
# frames run on the browser's requestAnimationFrame after main() returns, so the runtime stays
# up; the page reaches the game through Module (its file system for the time log, the exports
# of src/app/desktop/desktop.cpp). The data comes as one package (citywalk.data, made below).
set(CITYWALK_WEB_PAGE_LINK_OPTIONS
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sENVIRONMENT=web,worker --closure 0
    "-sEXPORTED_RUNTIME_METHODS=FS,ccall,UTF8ToString,addRunDependency,removeRunDependency"
    # What SDL2's emscripten code calls in emscripten's JavaScript (its port asks for the same);
    # from a file, as the names start with '$'.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl2-js-functions.json)
file(WRITE ${CMAKE_BINARY_DIR}/sdl2-js-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
if(CITYWALK_WEB_THREADS)
  list(APPEND CITYWALK_WEB_PAGE_LINK_OPTIONS -sPTHREAD_POOL_SIZE=2 -Wno-pthreads-mem-growth)
  set(CITYWALK_WEB_PAGE_NAME citywalk)
else()
  set(CITYWALK_WEB_PAGE_NAME citywalk-nothreads)
endif()

# The page's targets, called from src/CMakeLists.txt once the modules exist: the desktop window's
# sources as a module for the web, the game (citywalk.js or citywalk-nothreads.js with its .wasm),
# the data package and the page's files, all in the build folder.
function(citywalk_web_page)
  set(src ${PROJECT_SOURCE_DIR}/src)
  citywalk_module(citywalk_desktop app/desktop DEPS citywalk_runner
                  PRIVATE PkgConfig::SDL2_MIXER PkgConfig::SDL2 PkgConfig::IMGUI)
  # clang's warning for typeid(*component) in the inspector (the side effect is the point).
  target_compile_options(citywalk_desktop PRIVATE -Wno-potentially-evaluated-expression)

  # The page's game with its WebXR part (web_xr.cpp, webxr.js, webxr_page.js).
  add_executable(citywalk ${src}/app/web/web_main.cpp ${src}/app/web/web_xr.cpp)
  target_link_libraries(citywalk PRIVATE citywalk_desktop)
  target_link_options(citywalk PRIVATE ${CITYWALK_WEB_PAGE_LINK_OPTIONS})
  target_link_options(citywalk PRIVATE --js-library ${src}/app/web/webxr.js)
  set_property(TARGET citywalk APPEND PROPERTY LINK_DEPENDS ${src}/app/web/webxr.js)
  set_target_properties(citywalk PROPERTIES SUFFIX ".js" OUTPUT_NAME ${CITYWALK_WEB_PAGE_NAME}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The data package: the scenes, the assets, the settings and the UI's fonts, at the paths the
  # game looks for them (the working directory is /; the fonts where Debian puts them).
  set(fonts /usr/share/fonts/truetype/dejavu)
  set(data_args)
  set(data_deps)
  foreach(folder scenes assets)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*)
    list(APPEND data_deps ${files})
    list(APPEND data_args ${PROJECT_SOURCE_DIR}/${folder}@/${folder})
  endforeach()
  list(APPEND data_args ${PROJECT_SOURCE_DIR}/settings.json@/settings.json)
  list(APPEND data_deps ${PROJECT_SOURCE_DIR}/settings.json)
  foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique)
    if(NOT EXISTS ${fonts}/${face}.ttf)
      message(FATAL_ERROR "${fonts}/${face}.ttf is missing: install fonts-dejavu-core")
    endif()
    list(APPEND data_args ${fonts}/${face}.ttf@${fonts}/${face}.ttf)
    list(APPEND data_deps ${fonts}/${face}.ttf)
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/citywalk.data ${CMAKE_BINARY_DIR}/citywalk-data.js
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
            ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager ${CMAKE_BINARY_DIR}/citywalk.data
            --preload ${data_args} --js-output=${CMAKE_BINARY_DIR}/citywalk-data.js
    DEPENDS ${data_deps}
    COMMENT "Packing the game's data into citywalk.data" VERBATIM)
  set(page ${CMAKE_BINARY_DIR}/index.html)
  add_custom_command(OUTPUT ${page} COMMAND ${CMAKE_COMMAND} -E copy ${src}/app/web/index.html ${page}
                     DEPENDS ${src}/app/web/index.html VERBATIM)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/webxr_page.js
                     COMMAND ${CMAKE_COMMAND} -E copy ${src}/app/web/webxr_page.js ${CMAKE_BINARY_DIR}/webxr_page.js
                     DEPENDS ${src}/app/web/webxr_page.js VERBATIM)
  set(page_files ${page} ${CMAKE_BINARY_DIR}/webxr_page.js)
  add_custom_target(citywalk-page ALL DEPENDS ${CMAKE_BINARY_DIR}/citywalk.data ${page_files})
endfunction()
