#pragma once

// Checks of a caller's promise that stay on in every build. A failed check logs one error line
// naming the place, the condition and how to fix it; the code after it then takes its safe way
// out, so a mistake costs a logged line instead of undefined behaviour:
//
//     if (!TIPTOE_ASSERT(rt, "SceneObject::Create needs a live Runtime")) return nullptr;
//
// It is for programmers' mistakes only; bad content (a broken level, a tampered setting) gets
// its own error naming the file and the field.

namespace engine {

// Logs the failure; counted, so tests can see that a check fired.
void AssertFailed(const char* condition, const char* message, const char* file, int line);
int AssertFailureCount();

}  // namespace engine

#define TIPTOE_ASSERT(condition, message) \
    (static_cast<bool>(condition)         \
         ? true                           \
         : (::engine::AssertFailed(#condition, message, __FILE__, __LINE__), false))
