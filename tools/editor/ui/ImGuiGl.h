#pragma once

// The GL header of the ImGui OpenGL backend as the editor compiles it: epoxy, whose dispatch
// follows the current context, limited to what GLES 3.0 has. epoxy declares every GL name, so
// the backend's test for desktop GL's polygon mode is switched off by hand.
#include <epoxy/gl.h>
#undef GL_POLYGON_MODE
