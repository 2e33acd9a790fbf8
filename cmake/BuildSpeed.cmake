# Compiling less: precompiled headers and unity builds.
#
# Precompiled headers. The headers nearly every file includes (the standard library's, and
# nlohmann-json and GLM, the slowest to parse) are compiled once for the whole build into one
# header that every engine, game and tool target reuses: they all compile with the same flags,
# which a shared header needs (gcc says so with -Winvalid-pch, an error under CI=true). The
# physics files add Bullet's headers and the test programs GoogleTest's, each a header of their
# own built on the same list.
#
# tiptoe_precompiled(TARGET KIND)
#   TARGET compiles with the shared header of KIND: engine (every engine, game and tool
#   target), physics (engine + Bullet) or tests (engine + GoogleTest and GoogleMock).
#
# Unity builds (TIPTOE_UNITY): a module's or a test program's files compile a few at a time as
# one file, so the headers and the inline code they share are compiled once per batch instead
# of once per file. Names at file scope therefore differ from file to file within a target,
# anonymous namespaces included.
#
# tiptoe_unity(TARGET)
#   TARGET compiles in batches of TIPTOE_UNITY_BATCH files.
#
# Both are off in the fuzz build (clang, another set of flags), where every file compiles on
# its own and shows an include it forgot that the shared header or a batch would hide (so does
# any build with -DTIPTOE_PCH=OFF -DTIPTOE_UNITY=OFF). The browser's build has unity batches
# but no precompiled header (emscripten's clang has flags of its own).
option(TIPTOE_PCH "Precompile the common headers" ON)
# An object library's files compile as soon as the headers they include exist, not after the
# objects of the libraries it names: the game's floors build side by side, not one by one.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

option(TIPTOE_UNITY "Compile each target's files in batches" ON)
set(TIPTOE_UNITY_BATCH 8 CACHE STRING "Files in one batch of a unity build")
if(TIPTOE_FUZZ OR EMSCRIPTEN)
  set(TIPTOE_PCH OFF)
endif()
if(TIPTOE_FUZZ)
  set(TIPTOE_UNITY OFF)
endif()

set(TIPTOE_PCH_ENGINE_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility> <vector>
  <nlohmann/json.hpp>
  <glm/geometric.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp> <glm/mat4x4.hpp>
  <glm/vec2.hpp> <glm/vec3.hpp> <glm/vec4.hpp>)

# KIND -> the libraries whose headers (and compile definitions) its header needs, and the
# headers it adds to the engine's.
set(TIPTOE_PCH_engine_LIBS nlohmann_json::nlohmann_json glm::glm)
set(TIPTOE_PCH_engine_HEADERS "")
set(TIPTOE_PCH_physics_LIBS nlohmann_json::nlohmann_json glm::glm Bullet::Bullet)
set(TIPTOE_PCH_physics_HEADERS <btBulletCollisionCommon.h> <btBulletDynamicsCommon.h>)
set(TIPTOE_PCH_tests_LIBS nlohmann_json::nlohmann_json glm::glm GTest::gtest GTest::gmock)
set(TIPTOE_PCH_tests_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

function(tiptoe_precompiled target kind)
  if(NOT TIPTOE_PCH)
    return()
  endif()
  set(owner tiptoe_pch_${kind})
  if(NOT TARGET ${owner})
    # A target of no code of its own that holds the header; built only when a target that
    # reuses it is.
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The precompiled header's own target compiles nothing else.\n")
    endif()
    add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${owner} PRIVATE ${TIPTOE_PCH_${kind}_LIBS})
    target_precompile_headers(${owner} PRIVATE ${TIPTOE_PCH_ENGINE_HEADERS}
                              ${TIPTOE_PCH_${kind}_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

function(tiptoe_unity target)
  if(TIPTOE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${TIPTOE_UNITY_BATCH})
    # gcc takes a batch's files for headers, and a test fixture in an anonymous namespace
    # for a type that a header would share: the warning is about headers only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
