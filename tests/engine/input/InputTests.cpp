/*
 * Feeds input to a Runtime in three ways, as SDL events, as direct Inject calls and as timelines
 * replayed from JSON, then steps it and reads the result through the static Input queries. The
 * order matters: input is handed over first, Step applies it, and the queries then describe that
 * one frame, so a down or up edge is gone after the next step. Tests that push SDL events use the
 * InputSdl fixture, which has SDL's event queue running before the Runtime exists. The recording
 * test joins the two ends, turning live SDL events into a timeline and replaying it in a second
 * Runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {

// x and y are fractions of the screen with y growing downwards, as SDL reports touches. On a 540
// by 960 screen (0.5, 0.25) therefore reads as (270, 720), because Input counts y from the bottom:
// 960 * (1 - 0.25).
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL gives sticks as signed 16-bit values with down positive, so pushing up is -32767 and reads
// as +1 on Vertical.
SDL_Event StickEvent(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// Notes the application notifications it gets, in order.
class AppRecorder : public Behaviour {
public:
    std::vector<std::string> calls;
    void OnApplicationFocus(bool f) override { calls.push_back(f ? "focus" : "unfocus"); }
    void OnApplicationPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { calls.push_back("quit"); }
};

// Takes the event by value, and SDL copies it again into its queue, so callers may pass a
// temporary. A failed assertion leaves only this helper and not the calling test, which goes on
// and still ends as failed.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Real SDL events go through SDL's queue, which needs its event loop running.
class InputSdl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

}  // namespace

TEST(InputTimeline, ReplaysEachEventOnItsFrame) {
    Runtime rt;
    LogCapture log;
    InputSystem& input = rt.Get<InputSystem>();
    // Clicks name a path, and this resolver turns it into a screen position when the click is
    // played. Returning nothing for any other path is what makes the click on Canvas/Missing fail
    // at frame 16.
    input.SetPathResolver([](const std::string& path) -> std::optional<Vector2> {
        if (path == "Canvas/ShopButton") return Vector2(400, 90);
        return std::nullopt;
    });
    input.Play(InputTimeline::Load(TIPTOE_FIXTURES "/input/replay.json"));

    struct Frame {
        int frame;
        bool wDown, wHeld, wUp;
        float horizontalRaw;
        bool buttonDown, buttonHeld, buttonUp;
        int touches;
    };
    // What every frame must read; frames not listed repeat the previous row's held state with
    // no edges.
    const Frame expected[] = {
        {1, false, false, false, 0, false, false, false, 0},
        {3, true, true, false, 0, false, false, false, 0},
        {4, false, true, false, -0.5f, false, false, false, 0},
        {5, false, true, false, -0.5f, true, true, false, 1},   // tap: down
        {6, false, false, true, -0.5f, false, false, true, 1},  // tap: up; W released
        {7, false, false, false, -0.5f, false, false, false, 0},
        {8, false, false, false, 0, false, false, false, 0},
        {10, false, false, false, 0, true, true, false, 1},
        {11, false, false, false, 0, false, true, false, 1},
        {12, false, false, false, 0, false, true, false, 1},
        {13, false, false, false, 0, false, false, true, 1},
        {14, false, false, false, 0, false, false, false, 0},
        {15, false, false, false, 0, true, true, false, 1},  // click: a tap on the button
        {16, false, false, false, 0, false, false, true, 1},
        {17, false, false, false, 0, false, false, false, 0},
    };
    int row = 0;
    for (int frame = 1; frame <= 17; ++frame) {
        rt.Step(kDt);
        ASSERT_EQ(Time::FrameCount(), frame);
        // Rows have to be in rising frame order, since row moves on only when its frame comes up.
        // Frames without a row, 2 and 9, leave it waiting; a row out of order would hold back all
        // those after it.
        if (row < int(std::size(expected)) && expected[row].frame == frame) {
            const Frame& f = expected[row++];
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_EQ(Input::GetKeyDown(KeyCode::W), f.wDown);
            EXPECT_EQ(Input::GetKey(KeyCode::W), f.wHeld);
            EXPECT_EQ(Input::GetKeyUp(KeyCode::W), f.wUp);
            EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), f.horizontalRaw);
            EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), f.horizontalRaw);  // analogue: unsmoothed
            EXPECT_EQ(Input::GetMouseButtonDown(0), f.buttonDown);
            EXPECT_EQ(Input::GetMouseButton(0), f.buttonHeld);
            EXPECT_EQ(Input::GetMouseButtonUp(0), f.buttonUp);
            EXPECT_EQ(Input::TouchCount(), f.touches);
        }
        if (frame == 5 || frame == 6) {
            EXPECT_EQ(Input::MousePosition(), Vector2(270, 480));
        }
        if (frame == 10) {
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
        }
        // The finger went down at (100, 200), so the move to (150, 220) has to read as a delta of
        // (50, 20) for this frame.
        if (frame == 11) {
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.phase, TouchPhase::Moved);
            EXPECT_EQ(t.position, Vector2(150, 220));
            EXPECT_EQ(t.deltaPosition, Vector2(50, 20));
            EXPECT_EQ(Input::MousePosition(), Vector2(150, 220));
        }
        if (frame == 12) {
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
        }
        // An ended touch is still listed on its last frame, which is why the table has one touch
        // at 13 and none at 14.
        if (frame == 13) {
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
        }
        if (frame == 15) {
            EXPECT_EQ(Input::MousePosition(), Vector2(400, 90));
        }
    }
    // The unknown click is reported once, with its path and frame, and the replay goes on.
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Canvas/Missing"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("frame 16"), std::string::npos) << errors[0];
    // GetKeyDown is true just on the frame of the press, so Space went down on frame 17, after the
    // failed click on 16, and with it the replay is over.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(input.IsReplaying());
}

TEST(InputTimeline, BrokenFilesNameTheFileAndField) {
    const std::string dir = ::testing::TempDir() + "/input_timelines";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* text;
        const char* field;
    };
    // Each text has one fault, and field is what the message must contain. Indexes count from 0,
    // so a bad tap in the second event is events[1].tap.
    const Case cases[] = {
        {R"({"events": [{"frame": 1, "key": "Q1", "down": true}]})",
         "events[0].key: unknown key 'Q1'"},
        {R"({"events": [{"frame": 1, "key": "W"}]})", "events[0].down: missing"},
        {R"({"events": [{"frame": "2", "key": "W", "down": true}]})", "events[0].frame:"},
        {R"({"events": [{"frame": -1, "tap": [1, 2]}]})", "events[0].frame:"},
        {R"({"events": [{"frame": 1, "tap": [1, 2]}, {"frame": 2, "tap": [1]}]})",
         "events[1].tap:"},
        {R"({"events": [{"frame": 2, "axis": "Sideways", "value": 1}]})", "events[0].axis:"},
        {R"({"events": [{"frame": 2, "axis": "Vertical", "value": 3}]})", "events[0].value:"},
        {R"({"events": [{"frame": 2, "pointer": "drag", "pos": [0, 0]}]})", "events[0].pointer:"},
        {R"({"events": [{"frame": 2, "pointer": "up", "pos": [0, 0], "speed": 1}]})",
         "events[0].speed: no such field"},
        {R"({"events": [{"frame": 2}]})", "events[0]: needs one of"},
        {R"({"events": [{"frame": 2, "tap": [0, 0], "click": "A"}]})",
         "events[0]: has more than one"},
        {R"({"events": [3]})", "events[0]: expected an event object"},
        {R"({"events": {}})", "events: expected a list"},
        {R"({"evnts": []})", "evnts: no such field"},
        {R"({"events": [)", "malformed JSON"},
        {R"({"events": [{"frame": 2, "mouse": "drag", "pos": [0, 0]}]})", "events[0].mouse:"},
        {R"({"events": [{"frame": 2, "focus": 1}]})", "events[0].focus:"},
        {R"({"events": [], "run": {"window": [10, 960]}})", "run.window[0]:"},
        {R"({"events": [], "run": {"frameTimes": [0.1, -1]}})", "run.frameTimes[1]:"},
        {R"({"events": [], "run": {"settings": {"Coins": [1]}}})", "run.settings.Coins:"},
        {R"({"events": [], "run": {"seed": -3}})", "run.seed:"},
        {R"({"events": [], "run": {"speed": 1}})", "run.speed: no such field"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string file = dir + "/case" + std::to_string(i) + ".json";
        std::ofstream(file) << cases[i].text;
        SCOPED_TRACE(cases[i].text);
        try {
            InputTimeline::Load(file);
            ADD_FAILURE() << "loaded";
        } catch (const AssetError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(file + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(cases[i].field), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
    EXPECT_THROW(InputTimeline::Load(dir + "/absent.json"), AssetError);
}

// A frame's taps are all lifted on the next frame, and a timeline with more events on one frame
// than anyone's input has (400,000 taps took 38 s on that frame) is refused with one line.
TEST(InputTimeline, ManyTapsOnOneFrameAreLiftedTogetherUpToTheCap) {
    auto taps = [](size_t count) {
        // json::array() makes a list even when nothing is added, where a default json value would
        // be null. In the loop, i % 500 keeps x from 0 to 499, so a large count repeats positions.
        nlohmann::json events = nlohmann::json::array();
        for (size_t i = 0; i < count; ++i)
            events.push_back({{"frame", 2}, {"tap", {static_cast<int>(i % 500), 10}}});
        return nlohmann::json{{"events", events}};
    };
    Runtime rt;
    InputSystem& input = rt.Get<InputSystem>();
    input.Play(InputTimeline::FromJson(taps(InputTimeline::kMaxEventsPerFrame), "full.json"));
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    rt.Step(kDt);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(input.IsReplaying());
    try {
        InputTimeline::FromJson(taps(400000), "flood.json");
        ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
        // The whole text is compared, which fixes the wording and the cap of 1000 as well.
        // flood.json is only a label here; the timeline comes from the value in memory and no such
        // file is written.
        EXPECT_STREQ(e.what(),
                     "flood.json: events: frame 2 has 400000 events, at most 1000 a frame");
    }
}

TEST(Input, KeyboardAxisSmoothsAndSnapsOnReversal) {
    Runtime rt;
    InputSystem& input = rt.Get<InputSystem>();
    // At 0.1 s a step the axis moves by 0.3, which is 3 units a second, towards its target.
    // Holding D gives 0.3, 0.6, 0.9 and then 1.0, where the limit cuts off what would be 1.2.
    auto stepAndRead = [&] {
        rt.Step(0.1f);
        return Input::GetAxis("Horizontal");
    };
    input.InjectKey(KeyCode::D, true);
    EXPECT_NEAR(stepAndRead(), 0.3f, 1e-5);
    EXPECT_NEAR(stepAndRead(), 0.6f, 1e-5);
    EXPECT_NEAR(stepAndRead(), 0.9f, 1e-5);
    EXPECT_NEAR(stepAndRead(), 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    // Left while still held right: right and left cancel to rest, which falls back by gravity.
    input.InjectKey(KeyCode::LeftArrow, true);
    // 1.0 less one step of 0.3; the raw value is already 0 because it skips the smoothing.
    EXPECT_NEAR(stepAndRead(), 0.7f, 1e-5);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
    // Right let go: only left remains, and the value snaps through zero.
    input.InjectKey(KeyCode::D, false);
    // From 0.7 the value drops to 0 first and then takes its step of 0.3. Without the snap it
    // would read 0.4 here and the axis would still point right.
    EXPECT_NEAR(stepAndRead(), -0.3f, 1e-5);
    input.InjectKey(KeyCode::LeftArrow, false);
    EXPECT_NEAR(stepAndRead(), 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);

    LogCapture log;
    // Jump is no known axis: it reads 0 on both calls, and the second logs nothing more, so code
    // that asks each frame does not flood the log.
    EXPECT_EQ(Input::GetAxis("Jump"), 0);
    EXPECT_EQ(Input::GetAxis("Jump"), 0);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(InputSdl, GamepadStickDrivesAxesWithADeadZone) {
    Runtime rt;
    InputSystem& input = rt.Get<InputSystem>();
    // 3000 of 32767 is about 0.09, which falls inside the dead zone and reads as exactly 0.
    Push(StickEvent(SDL_CONTROLLER_AXIS_LEFTX, 3000));    // resting, off centre
    Push(StickEvent(SDL_CONTROLLER_AXIS_LEFTY, -32767));  // pushed up
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
    // The stronger of keyboard and stick wins; the keyboard's smoothed value starts small.
    input.InjectKey(KeyCode::S, true);
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
    // With the stick back at rest the keyboard alone is left. Its smoothed value is still on its
    // way down, so the check is just for a negative number, while the raw value is -1 at once.
    Push(StickEvent(SDL_CONTROLLER_AXIS_LEFTY, 0));
    rt.Step(kDt);
    EXPECT_LT(Input::GetAxis("Vertical"), 0);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), -1);
}

TEST_F(InputSdl, FirstFingerIsMouseButtonZero) {
    Runtime rt;
    InputSystem& input = rt.Get<InputSystem>();
    input.SetScreenSize({540, 960});
    Push(FingerEvent(SDL_FINGERDOWN, 71, 0.5f, 0.25f));
    rt.Step(kDt);
    ASSERT_EQ(Input::TouchCount(), 1);
    // SDL's id was 71, but Input hands out small numbers starting from 0, so the second finger,
    // 72, becomes 1.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(270, 720));  // origin bottom left
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(270, 720));

    // A second finger is a touch of its own and leaves button 0 alone.
    Push(FingerEvent(SDL_FINGERDOWN, 72, 0.0f, 1.0f));
    rt.Step(kDt);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(0, 0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(270, 720));

    // Lifting the second finger is no release of button 0; lifting the first is.
    Push(FingerEvent(SDL_FINGERUP, 72, 0.0f, 1.0f));
    rt.Step(kDt);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Push(FingerEvent(SDL_FINGERUP, 71, 0.5f, 0.5f));
    rt.Step(kDt);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    rt.Step(kDt);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));

    // A press and release inside one frame still reads as both.
    Push(FingerEvent(SDL_FINGERDOWN, 80, 0.1f, 0.1f));
    Push(FingerEvent(SDL_FINGERUP, 80, 0.1f, 0.1f));
    rt.Step(kDt);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// Events through SDL's own queue and its watch: keys, quit, and the phone's background events,
// which must reach the game before the next frame (a phone may stop the app at once).
TEST_F(InputSdl, PumpsEventsAndHandlesTheBackgroundAtOnce) {
    {
        Runtime rt;
        auto* recorder = SceneObject::Create("App")->AddComponent<AppRecorder>();
        InputSystem& input = rt.Get<InputSystem>();
        std::vector<Uint32> heard;
        input.AddEventListener([&](const SDL_Event& e) { heard.push_back(e.type); });
        rt.Step(kDt);

        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_w;
        SDL_PushEvent(&key);
        input.InjectPointer(PointerAction::Down, {10, 10});
        rt.Step(kDt);
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1);
        EXPECT_TRUE(Input::GetMouseButton(0));
        EXPECT_NE(std::find(heard.begin(), heard.end(), Uint32(SDL_KEYDOWN)), heard.end());

        SDL_Event app{};
        app.type = SDL_APP_WILLENTERBACKGROUND;
        // No step comes between this push and the check. SDL calls event watches from inside
        // SDL_PushEvent, which is how the notifications arrive at once and not when the queue is
        // next read.
        SDL_PushEvent(&app);
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{"unfocus", "pause"}));
        rt.Step(kDt);
        // Everything was let go, with no release to act on.
        EXPECT_FALSE(Input::GetMouseButton(0));
        EXPECT_FALSE(Input::GetMouseButtonUp(0));
        EXPECT_FALSE(Input::GetKey(KeyCode::W));
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0);
        EXPECT_EQ(Input::TouchCount(), 0);
        // The finger that was down is gone: its late release changes nothing.
        input.InjectPointer(PointerAction::Up, {10, 10});
        rt.Step(kDt);
        EXPECT_FALSE(Input::GetMouseButtonUp(0));

        app.type = SDL_APP_DIDENTERFOREGROUND;
        SDL_PushEvent(&app);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        // The return and the quit are both pushed before this step. Coming back mirrors going
        // away, with resume before focus, and quit is passed on last.
        rt.Step(kDt);
        EXPECT_TRUE(rt.QuitRequested());
        EXPECT_EQ(recorder->calls,
                  (std::vector<std::string>{"unfocus", "pause", "resume", "focus", "quit"}));
    }
}

namespace {
// What game code can read of the input in one frame, as one line.
std::string InputState(Runtime& rt) {
    // v marks a press this frame, ^ a release and * a held state, so a key pressed and still down
    // ends in v*. Numbers are printed with six decimals, so smaller differences between two runs
    // do not show.
    std::string s;
    for (KeyCode k : {KeyCode::W, KeyCode::Space})
        s += std::string(KeyCodeName(k)) + (Input::GetKeyDown(k) ? "v" : "") +
             (Input::GetKeyUp(k) ? "^" : "") + (Input::GetKey(k) ? "*" : "") + " ";
    s += "m" + std::string(Input::GetMouseButtonDown(0) ? "v" : "") +
         (Input::GetMouseButtonUp(0) ? "^" : "") + (Input::GetMouseButton(0) ? "*" : "");
    const Vector2 m = Input::MousePosition();
    s += " @" + std::to_string(m.x) + "," + std::to_string(m.y);
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        s += " t" + std::to_string(t.fingerId) + ":" + std::to_string(int(t.phase)) + "@" +
             std::to_string(t.position.x) + "," + std::to_string(t.position.y) + "+" +
             std::to_string(t.deltaPosition.x);
    }
    s += " h" + std::to_string(Input::GetAxis("Horizontal")) + " v" +
         std::to_string(Input::GetAxis("Vertical")) + (rt.HasFocus() ? " focused" : " away");
    return s;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event FocusEvent(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}
}  // namespace

// Real input (keys, a finger, the mouse and its moves, the stick, focus) and replayed input
// alike are recorded as they are applied; the recording, written and read back, replays to
// the same input, frame by frame.
TEST_F(InputSdl, ARecordingReplaysToTheSameInputEveryFrame) {
    using Events = std::vector<SDL_Event>;
    // Entry i is stepped as frame i + 1, so frames[2] is applied on frame 3, while the frame
    // numbers in the script below count from 1. Empty entries matter too: axes go on smoothing and
    // edges have to end in them.
    std::vector<Events> frames(40);
    frames[2] = {KeyEvent(SDL_KEYDOWN, SDLK_w)};
    frames[5] = {FingerEvent(SDL_FINGERDOWN, 9, 0.5f, 0.5f)};
    frames[6] = {FingerEvent(SDL_FINGERMOTION, 9, 0.55f, 0.5f),
                 FingerEvent(SDL_FINGERMOTION, 9, 0.6f, 0.45f)};
    frames[8] = {FingerEvent(SDL_FINGERUP, 9, 0.6f, 0.45f), KeyEvent(SDL_KEYUP, SDLK_w)};
    // Down and up in one frame have to come back in this order, or Space would read as held after
    // the replay.
    frames[10] = {KeyEvent(SDL_KEYDOWN, SDLK_SPACE), KeyEvent(SDL_KEYUP, SDLK_SPACE)};
    frames[12] = {MouseEvent(SDL_MOUSEMOTION, 100, 200)};
    frames[13] = {MouseEvent(SDL_MOUSEBUTTONDOWN, 110, 210)};
    frames[14] = {MouseEvent(SDL_MOUSEMOTION, 150, 250), MouseEvent(SDL_MOUSEMOTION, 160, 260)};
    frames[16] = {MouseEvent(SDL_MOUSEBUTTONUP, 160, 260)};
    frames[18] = {StickEvent(SDL_CONTROLLER_AXIS_LEFTX, 30000)};
    frames[22] = {StickEvent(SDL_CONTROLLER_AXIS_LEFTX, 0)};
    frames[24] = {KeyEvent(SDL_KEYDOWN, SDLK_w), FingerEvent(SDL_FINGERDOWN, 4, 0.2f, 0.2f)};
    frames[26] = {FocusEvent(false)};
    frames[30] = {FocusEvent(true)};
    std::vector<std::string> played;
    nlohmann::json written;
    {
        Runtime rt;
        InputSystem& input = rt.Get<InputSystem>();
        input.SetScreenSize({540, 960});
        input.StartRecording();
        // A replayed event is recorded like a real one.
        input.Play(InputTimeline::FromJson(
            nlohmann::json::parse(R"({"events": [{"frame": 34, "axis": "Vertical", "value": -1},
                                                  {"frame": 36, "tap": [20, 30]}]})"),
            "script"));
        for (const Events& events : frames) {
            for (const SDL_Event& e : events) Push(e);
            rt.Step(kDt);
            played.push_back(InputState(rt));
        }
        // Taking the recording also ends it. The JSON outlives this block and the first Runtime
        // does not, so the second run starts afresh.
        written = input.TakeRecording().ToJson();
        EXPECT_FALSE(input.IsRecording());
    }
    // Folded: the two moves of frame 6 and of frame 14 leave one each.
    int moves = 0;
    // Five moves were pushed: two in frames[6], one in frames[12] and two in frames[14], which
    // fold to 1 + 1 + 1. value() gives an empty string for events without that key, so other kinds
    // of event are passed over.
    for (const auto& e : written["events"])
        if (e.value("pointer", "") == "move" || e.value("mouse", "") == "move") ++moves;
    EXPECT_EQ(moves, 3) << written.dump();
    Runtime rt;
    InputSystem& input = rt.Get<InputSystem>();
    input.SetScreenSize({540, 960});
    // Going through dump and parse puts the recording through real text, so numbers have to
    // survive being written out. No SDL event is pushed in this run; keys, touches, axes and focus
    // all come from the timeline.
    input.Play(InputTimeline::FromJson(nlohmann::json::parse(written.dump()), "recorded"));
    for (size_t i = 0; i < frames.size(); ++i) {
        rt.Step(kDt);
        EXPECT_EQ(InputState(rt), played[i]) << "frame " << i + 1;
    }
}

// A recording carries what its run was played with, and reads back the same.
TEST(InputTimeline, ARunBlockReadsBackAsWritten) {
    InputTimeline t;
    InputTimeline::Event e;
    e.frame = 3;
    e.kind = InputTimeline::Event::Kind::Focus;
    e.focus = false;
    t.Add(e);
    InputTimeline::Run run;
    run.seed = 7;
    run.level = 4;
    run.window = std::array<int, 2>{1080, 2400};
    run.safeArea = std::array<float, 4>{0, 96, 0, 48};
    // Values are kept as text beside their kind. Volume is the telling case: 1 has no fraction,
    // yet it must still come back as Float and not as Int.
    run.settings = {{"Coins", InputTimeline::Setting::Kind::Int, "250"},
                    {"Volume", InputTimeline::Setting::Kind::Float, "1"},
                    {"Merch0", InputTimeline::Setting::Kind::Text, "OutfitTomato"}};
    // Neither value is exact in a short decimal, and the comparison further down has no tolerance,
    // so ToJson has to write enough digits to give the same floats back.
    run.frameTimes = {1 / 60.f, 0.0123f};
    t.SetRun(run);
    const InputTimeline back =
        InputTimeline::FromJson(nlohmann::json::parse(t.ToJson().dump()), "r");
    ASSERT_EQ(back.Events().size(), 1u);
    EXPECT_FALSE(back.Events()[0].focus);
    ASSERT_TRUE(back.GetRun());
    const InputTimeline::Run& r = *back.GetRun();
    EXPECT_EQ(r.seed, 7u);
    EXPECT_EQ(r.level, 4);
    EXPECT_EQ(r.window, run.window);
    EXPECT_EQ(r.safeArea, run.safeArea);
    EXPECT_EQ(r.frameTimes, run.frameTimes) << "frame times come back to the bit";
    ASSERT_EQ(r.settings.size(), 3u);
    // Looked up by key, because the order may not be kept as given: a JSON object in this library
    // sorts its keys, which puts Merch0 before Volume.
    for (const InputTimeline::Setting& want : run.settings) {
        auto got = std::find_if(r.settings.begin(), r.settings.end(),
                                [&](const auto& s) { return s.key == want.key; });
        ASSERT_NE(got, r.settings.end()) << want.key;
        EXPECT_EQ(int(got->kind), int(want.kind)) << want.key;
        EXPECT_EQ(got->value, want.value) << want.key;
    }
}
