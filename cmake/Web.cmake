# The browser's platform layer (make web): WebAssembly and WebGL 2 through Debian's emscripten.
#
# The engine's modules name the desktop's library targets (SDL2::SDL2, SDL2::mixer,
# epoxy::epoxy, CURL::libcurl); here they stand for what the browser gives in their place
# (html5.h, WebGL 2, OpenAL over Web Audio, the Fetch API), so the module list is one for both
# platforms. Bullet, Recast/Detour and SQLite are compiled from the pinned sources in
# third_party/; the header-only libraries come from Debian's packages, as on the desktop.
# Nothing here downloads anything: emscripten's "ports" are never used.

# The engine's desktop-only sources; every *Web.cpp takes the place of one of them.
set(TIPTOE_OTHER_PLATFORM_SOURCES
    "engine/(render/Window|input/InputSystemSdl|input/KeyCodeSdl|audio/AudioSystemSdl|audio/AudioClipSdl|audio/HapticsSdl|analytics/UploaderCurl|core/StorageDesktop|core/MainLoopDesktop)\\.cpp$")

# Exceptions carry broken-asset errors to the loaders' callers, as on the desktop. Routines
# hand over from one coroutine to the next by tail calls, which WebAssembly has as a feature
# of its own (every browser with WebGL 2 of late has it).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)

# Debian's header-only libraries, seen through a folder of their own: adding /usr/include
# itself would mix the host's C library into the WebAssembly one.
set(TIPTOE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${TIPTOE_HOST_HEADERS})
foreach(dir nlohmann glm CLI stb)
  file(CREATE_LINK /usr/include/${dir} ${TIPTOE_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_library(tiptoe_host_headers INTERFACE)
target_include_directories(tiptoe_host_headers SYSTEM INTERFACE ${TIPTOE_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS tiptoe_host_headers)
add_library(CLI11::CLI11 ALIAS tiptoe_host_headers)
add_library(tiptoe_web_glm INTERFACE)
target_link_libraries(tiptoe_web_glm INTERFACE tiptoe_host_headers)
target_compile_definitions(tiptoe_web_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
add_library(glm::glm ALIAS tiptoe_web_glm)
add_library(tiptoe_web_stb INTERFACE)
target_include_directories(tiptoe_web_stb SYSTEM INTERFACE ${TIPTOE_HOST_HEADERS}/stb)
add_library(stb::stb ALIAS tiptoe_web_stb)

# The browser's window, input, GL, sound and HTTP: system libraries of emscripten's own cache.
add_library(tiptoe_web_window INTERFACE)
target_link_options(tiptoe_web_window INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(SDL2::SDL2 ALIAS tiptoe_web_window)
add_library(epoxy::epoxy ALIAS tiptoe_web_window)
add_library(tiptoe_web_audio INTERFACE)
target_link_libraries(tiptoe_web_audio INTERFACE tiptoe_web_stb openal)
add_library(SDL2::mixer ALIAS tiptoe_web_audio)
add_library(tiptoe_web_http INTERFACE)
target_link_options(tiptoe_web_http INTERFACE -sFETCH=1)
add_library(CURL::libcurl ALIAS tiptoe_web_http)

# --- Pinned sources -------------------------------------------------------------------------
set(TIPTOE_THIRD_PARTY ${CMAKE_SOURCE_DIR}/third_party)

file(GLOB_RECURSE tiptoe_bullet_sources CONFIGURE_DEPENDS
     ${TIPTOE_THIRD_PARTY}/bullet/src/LinearMath/*.cpp
     ${TIPTOE_THIRD_PARTY}/bullet/src/BulletCollision/*.cpp
     ${TIPTOE_THIRD_PARTY}/bullet/src/BulletDynamics/*.cpp)
add_library(tiptoe_bullet STATIC ${tiptoe_bullet_sources})
target_include_directories(tiptoe_bullet SYSTEM PUBLIC ${TIPTOE_THIRD_PARTY}/bullet/src)
target_compile_options(tiptoe_bullet PRIVATE -w)
add_library(Bullet::Bullet ALIAS tiptoe_bullet)

set(tiptoe_recast_parts Recast Detour DetourCrowd DetourTileCache)
set(tiptoe_recast_sources "")
set(tiptoe_recast_includes "")
foreach(part IN LISTS tiptoe_recast_parts)
  file(GLOB sources CONFIGURE_DEPENDS ${TIPTOE_THIRD_PARTY}/recastnavigation/${part}/Source/*.cpp)
  list(APPEND tiptoe_recast_sources ${sources})
  list(APPEND tiptoe_recast_includes ${TIPTOE_THIRD_PARTY}/recastnavigation/${part}/Include)
endforeach()
add_library(tiptoe_recast STATIC ${tiptoe_recast_sources})
target_include_directories(tiptoe_recast SYSTEM PUBLIC ${tiptoe_recast_includes})
target_compile_options(tiptoe_recast PRIVATE -w)
add_library(Recast::Recast ALIAS tiptoe_recast)

# One page runs one game: no threads, and an exclusive lock, so that the write-ahead log keeps
# its index in memory instead of a shared-memory file, which a browser's file system lacks.
add_library(tiptoe_sqlite STATIC ${TIPTOE_THIRD_PARTY}/sqlite/sqlite3.c)
target_include_directories(tiptoe_sqlite SYSTEM PUBLIC ${TIPTOE_THIRD_PARTY}/sqlite)
target_compile_definitions(tiptoe_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_DEFAULT_LOCKING_MODE=1
                           SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(tiptoe_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS tiptoe_sqlite)

# --- The page -------------------------------------------------------------------------------
# tiptoe_web_page(TARGET): TARGET.html, .js and .wasm, with the assets packed into TARGET.data,
# loaded before main() together with the saved settings (IndexedDB).
set(TIPTOE_DEFAULT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
function(tiptoe_web_page target)
  set(web ${CMAKE_SOURCE_DIR}/engine/web)
  set_target_properties(${target} PROPERTIES SUFFIX ".html"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ccall']"
    "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/platform.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    # The interface's default font, where the desktop finds it (Debian's fonts-dejavu-core).
    "SHELL:--preload-file ${TIPTOE_DEFAULT_FONT}@${TIPTOE_DEFAULT_FONT}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/platform.js)
endfunction()
