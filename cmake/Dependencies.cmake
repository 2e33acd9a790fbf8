# Imported targets for the Debian packages the engine builds on.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
endif()
target_compile_definitions(glm::glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED SDL2_mixer)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
add_library(SDL2::SDL2 ALIAS PkgConfig::SDL2)
# SDL_mixer and libcurl are opened at their first use (engine/core/SharedLibrary.h), not linked:
# their decoders and TLS stack are some forty libraries that would load before main() in every
# run. Their targets give the headers only. SDL_mixer's header needs only its folder: the other
# flags its package file lists are its decoders' (glib's -D_XOPEN_SOURCE=600 and -pthread),
# which would give every file of the game another set of macros.
find_path(SDL2_MIXER_HEADER_DIR SDL_mixer.h HINTS ${SDL2_MIXER_INCLUDE_DIRS} REQUIRED)
add_library(tiptoe_sdl2_mixer INTERFACE)
target_include_directories(tiptoe_sdl2_mixer SYSTEM INTERFACE ${SDL2_MIXER_HEADER_DIR})
target_link_libraries(tiptoe_sdl2_mixer INTERFACE ${CMAKE_DL_LIBS})
add_library(SDL2::mixer ALIAS tiptoe_sdl2_mixer)
# libcurl's header is in the compiler's own search path (libcurl4-openssl-dev): only required.
find_path(CURL_HEADER_DIR curl/curl.h REQUIRED)
add_library(tiptoe_curl_headers INTERFACE)
target_link_libraries(tiptoe_curl_headers INTERFACE ${CMAKE_DL_LIBS})
add_library(CURL::libcurl ALIAS tiptoe_curl_headers)
# SDL's flags define _REENTRANT (what -pthread defines; glibc reads nothing from it now). Every
# program is threaded, so every file compiles with it: one set of macros for all of them, which
# their shared precompiled header needs.
add_compile_definitions(_REENTRANT)
add_library(epoxy::epoxy ALIAS PkgConfig::EPOXY)
add_library(Bullet::Bullet ALIAS PkgConfig::BULLET)

add_library(tiptoe_recast INTERFACE)
target_include_directories(tiptoe_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(tiptoe_recast INTERFACE DetourTileCache DetourCrowd Detour Recast)
add_library(Recast::Recast ALIAS tiptoe_recast)

add_library(tiptoe_stb INTERFACE)
target_include_directories(tiptoe_stb SYSTEM INTERFACE /usr/include/stb)
add_library(stb::stb ALIAS tiptoe_stb)
