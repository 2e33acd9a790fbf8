#pragma once

// Draws a UI draw list with GL: one dynamic vertex and index buffer, a textured shader, one for
// glyph atlases (white with the atlas's coverage as alpha) and a plain-colour one for
// untextured batches, one draw per batch (a texture change or a clip change
// starts a new batch). Made lazily on the first draw, while the window's context is current.

#include "engine/render/Gl.h"

#include "engine/render/GpuResource.h"

namespace engine {

struct UIDrawList;
class UIAtlas;

class UIRenderer : public GpuResource {
public:
    explicit UIRenderer(bool gles) : gles_(gles) {}
    ~UIRenderer() override;
    // Gives the number of draws made. Batches on a page of `atlas` sample that page.
    int Draw(UIDrawList& list, UIAtlas& atlas, int width, int height);
    void ReleaseGpu() override;

private:
    bool Init();
    bool gles_;
    GLuint program_ = 0, coverage_ = 0, flat_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    GLint screenLoc_ = -1, coverageScreenLoc_ = -1, flatScreenLoc_ = -1, texLoc_ = -1,
          coverageTexLoc_ = -1;
    bool failed_ = false;
};

}  // namespace engine
