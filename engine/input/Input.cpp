/*
 * Static calls that forward each query to the InputSystem of the current runtime and hold no state
 * of their own. They go through System(), which gives null when there is no current runtime; the
 * queries then answer with rest values (false, zero or a canceled touch), so callers need no check
 * of their own.
 */
#include "engine/input/Input.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
// Looked up again on every call rather than kept, so a change of the current runtime takes effect
// at once and no pointer outlives its runtime.
InputSystem* System() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Get<InputSystem>() : nullptr;
}
}  // namespace

bool Input::GetMouseButton(int button) {
    InputSystem* s = System();
    return s && s->GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    InputSystem* s = System();
    return s && s->GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    InputSystem* s = System();
    return s && s->GetMouseButtonUp(button);
}
Vector2 Input::MousePosition() {
    InputSystem* s = System();
    return s ? s->MousePosition() : Vector2(0);
}
int Input::TouchCount() {
    InputSystem* s = System();
    return s ? static_cast<int>(s->Touches().size()) : 0;
}
Touch Input::GetTouch(int index) {
    InputSystem* s = System();
    // A negative index is refused too. The order matters: s is tested before Touches() is read.
    if (!s || index < 0 || index >= static_cast<int>(s->Touches().size())) {
        Log::Error("Input: no touch " + std::to_string(index) + " (TouchCount is " +
                   std::to_string(s ? s->Touches().size() : 0) + ")");
        return Touch{-1, Vector2(0), Vector2(0), TouchPhase::Canceled};
    }
    // Returned by value, so the caller's touch does not change when the next frame updates the
    // list.
    return s->Touches()[index];
}
bool Input::GetKey(KeyCode key) {
    InputSystem* s = System();
    return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    InputSystem* s = System();
    return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    InputSystem* s = System();
    return s && s->GetKeyUp(key);
}
bool Input::AnyKey() {
    InputSystem* s = System();
    return s && s->AnyKey();
}
float Input::GetAxis(std::string_view name) {
    InputSystem* s = System();
    return s ? s->GetAxis(name) : 0;
}
float Input::GetAxisRaw(std::string_view name) {
    InputSystem* s = System();
    return s ? s->GetAxisRaw(name) : 0;
}
Vector2 Input::ScreenSize() {
    InputSystem* s = System();
    return s ? s->ScreenSize() : Vector2(0);
}

}  // namespace engine
