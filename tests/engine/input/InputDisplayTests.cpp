#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

using namespace engine;

// The session bus library SDL's video opens keeps one buffer for the life of the process; it
// is not ours to free (read only by leak-checking builds).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so"; }

// With a real window, mouse positions come in window units with y down and are read in
// drawable pixels with y up.
TEST(InputDisplay, MouseOnARealWindowReadsInPixelsFromTheBottomLeft) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          540, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        LogCapture log;
        Runtime rt;
        InputSystem& input = rt.Get<InputSystem>();
        rt.Step(1.0f / 60);
        EXPECT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
        EXPECT_TRUE(log.Errors().empty());

        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = 100;
        e.button.y = 200;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        rt.Step(1.0f / 60);
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        EXPECT_EQ(input.ScreenSize(), Vector2(dw, dh));
        const float scale = float(dw) / 540;
        EXPECT_EQ(Input::MousePosition(), Vector2(100 * scale, dh - 200 * scale));
        EXPECT_TRUE(Input::GetMouseButtonDown(0));
        EXPECT_EQ(Input::TouchCount(), 0);  // a mouse is no touch

        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        rt.Step(1.0f / 60);
        EXPECT_TRUE(Input::GetMouseButtonUp(0));
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
