#pragma once

// The GL ES 3.0 entry points: libepoxy on the desktop (which finds GLES or desktop GL when the
// context is made), WebGL 2 in a browser.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
