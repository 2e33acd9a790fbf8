#pragma once

// Building GL programs from GLSL sources, for the renderer and the interface alike.

#include <string>

#include "engine/render/Gl.h"

namespace engine {

// Compiles a vertex and a fragment shader and links them; 0 when either step fails, with one
// error line "<what> does not compile: ..." or "<what> does not link: ..." in the log.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment,
                    const std::string& what);

}  // namespace engine
