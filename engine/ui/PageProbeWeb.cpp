#include <emscripten/emscripten.h>

#include <string>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

// What the page's own tests may read of a running game, as a player sees it: where a named
// object is on the screen, the text a named label shows and whether its font can draw it, a
// stored setting, the game's clock. Read only; tests act on the game through the page's real
// touch events alone. Called from JavaScript between frames (Module.ccall), never during one.

namespace {

std::string answer;  // the last answer; valid until the next call

const char* Answer(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// Drawable pixels (origin bottom left) to the canvas's CSS pixels (origin top left).
std::string CssPoint(engine::Vector2 p) {
    engine::Runtime* rt = engine::Runtime::Current();
    const engine::UISystem& ui = rt->Get<engine::UISystem>();
    const double ratio = EM_ASM_DOUBLE({ return Module.tiptoeCanvasRatio(); });
    const double x = p.x / ratio, y = (ui.ScreenHeight() - p.y) / ratio;
    return std::to_string(x) + " " + std::to_string(y);
}

// "Name" is the object's name; "Parent/Name" names its parent too, and so on up.
bool Named(const engine::SceneObject* o, std::string_view path) {
    for (;;) {
        const size_t slash = path.rfind('/');
        const std::string_view last =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!o || o->GetName() != last) return false;
        if (slash == std::string_view::npos) return true;
        path = path.substr(0, slash);
        o = o->Parent();
    }
}

template <typename T>
T* FindActive(const std::string& name) {
    for (T* c : engine::FindObjectsOfType<T>())
        if (Named(c->GetSceneObject(), name) && c->GetSceneObject()->ActiveInHierarchy()) return c;
    return nullptr;
}

// The first active object of that name in the scene, depth first.
engine::SceneObject* FindActiveObject(const std::string& name) {
    engine::SceneObject* found = nullptr;
    for (engine::SceneObject* root : engine::Runtime::Current()->GetScene().Roots()) {
        root->ForEachInHierarchy([&](engine::SceneObject* o) {
            if (!found && Named(o, name) && o->ActiveInHierarchy()) found = o;
        });
        if (found) break;
    }
    return found;
}

}  // namespace

extern "C" {

// Objects are named by their name, or by the end of their path of names ("CoinCounter/Count").
// "x y" in CSS pixels from the canvas's top left: the centre of the active interface object
// of that name, else where the active object of that name in the world is on screen. Empty
// when there is none, or it is behind the camera.
EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_point(const char* name) {
    if (!engine::Runtime::Current() || !name) return Answer("");
    if (auto* rect = FindActive<engine::RectTransform>(name))
        return Answer(CssPoint(rect->ScreenRect().Center()));
    engine::Camera* camera = engine::Camera::Main();
    engine::SceneObject* o = FindActiveObject(name);
    if (!camera || !o) return Answer("");
    const engine::Vector3 s = camera->WorldToScreenPoint(o->GetTransform()->Position());
    if (s.z <= 0) return Answer("");
    return Answer(CssPoint({s.x, s.y}));
}

// The text the active label of that name shows, or empty.
EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_text(const char* name) {
    if (!engine::Runtime::Current() || !name) return Answer("");
    engine::Text* text = FindActive<engine::Text>(name);
    return Answer(text ? text->GetText() : "");
}

// The stored setting under that key as text, or empty.
EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_pref(const char* key) {
    if (!engine::Runtime::Current() || !key) return Answer("");
    return Answer(engine::Prefs::Current().GetAsText(key).value_or(""));
}

// "drawn fallback missing" for the active label of that name: its characters drawn by its own
// font, by the fallback font (Fonts/Fallback), and by neither (shown as empty boxes). Empty
// when there is no such label.
EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_glyphs(const char* name) {
    if (!engine::Runtime::Current() || !name) return Answer("");
    engine::Text* text = FindActive<engine::Text>(name);
    if (!text || !text->GetFont()) return Answer("");
    const engine::Font& font = *text->GetFont();
    int own = 0, fallback = 0, missing = 0;
    for (std::uint32_t c : engine::DecodeUtf8(text->GetText())) {
        if (c == ' ' || c == '\n') continue;
        if (font.HasOwnGlyph(c))
            ++own;
        else if (font.HasGlyph(c))
            ++fallback;
        else
            ++missing;
    }
    return Answer(std::to_string(own) + " " + std::to_string(fallback) + " " +
                  std::to_string(missing));
}

// "time unscaled paused": game time and real time in seconds since the start, and 1 while game
// time stands still.
EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_clock() {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return Answer("");
    return Answer(std::to_string(engine::Time::TimeSinceStart()) + " " +
                  std::to_string(engine::Time::UnscaledTime()) + " " +
                  (rt->GetPause().IsPaused() ? "1" : "0"));
}
}
