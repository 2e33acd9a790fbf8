#pragma once

// Draws the canvases' draw lists with GL: a textured shader, a text shader for glyph atlases
// of their own (white with the atlas's coverage as alpha) and a plain-colour one for
// untextured batches, one draw per batch (a texture change or a clip change starts a new
// batch). Each canvas's triangles live in buffers of their own, uploaded only when the canvas
// built a new list: a screen that did not change costs its draws and nothing else. Made
// lazily on the first draw, while the window's context is current.

#include <cstdint>
#include <vector>

#include "engine/render/Gl.h"

#include "engine/render/GpuResource.h"

namespace engine {

struct UICanvasDrawing;
class UIAtlas;

class UIRenderer : public GpuResource {
public:
    explicit UIRenderer(bool gles) : gles_(gles) {}
    ~UIRenderer() override;
    // Draws the lists in order and gives the number of draws made. Batches on a page of
    // `atlas` sample that page.
    int Draw(const std::vector<const UICanvasDrawing*>& drawings, UIAtlas& atlas, int width,
             int height);
    void ReleaseGpu() override;

private:
    // The GL buffers of one canvas's list, and the version of the list they hold.
    struct Buffers {
        const void* canvas = nullptr;
        std::uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
    };
    bool Init();
    Buffers& BuffersFor(const UICanvasDrawing& drawing);
    void DropBuffersBesides(const std::vector<const UICanvasDrawing*>& drawings);
    static void DeleteBuffers(Buffers& b);

    bool gles_;
    GLuint program_ = 0, coverage_ = 0, flat_ = 0, white_ = 0;
    GLint screenLoc_ = -1, coverageScreenLoc_ = -1, flatScreenLoc_ = -1, texLoc_ = -1;
    int screenWidth_ = 0, screenHeight_ = 0;  // what the programs' uniforms hold
    std::vector<Buffers> buffers_;
    bool failed_ = false;
};

}  // namespace engine
