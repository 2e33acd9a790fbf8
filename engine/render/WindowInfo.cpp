#include "engine/render/Window.h"

// What both platforms' windows say about their GL context.

namespace engine {

std::string Window::Describe() const {
    auto text = [](GLenum what) {
        const GLubyte* s = glGetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VERSION) + ", " + text(GL_RENDERER);
}

}  // namespace engine
