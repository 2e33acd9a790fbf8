#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"

using namespace engine;
using namespace uitest;

namespace {

// Members initialise in declaration order, and canvas and ui are both made from rt, so rt has to
// stay first. It is then also destroyed last.
struct Screen {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    UISystem& ui = rt.Get<UISystem>();

    // The anchor and pivot are both the centre, so pos is the offset of the button's middle from
    // the parent's middle. The listener keeps the raw clicks pointer, so the counter must outlive
    // every tap on the button.
    Button* MakeButton(const char* name, Transform* parent, Vector2 size, Vector2 pos,
                       int* clicks) {
        RectTransform* r = MakeRect(name, parent, size, {0.5f, 0.5f}, {0.5f, 0.5f}, pos);
        r->GetSceneObject()->AddComponent<Image>();
        auto* b = r->GetSceneObject()->AddComponent<Button>();
        b->onClickListeners.Add([clicks] { ++*clicks; });
        return b;
    }
    void Frame(float dt = 1.f / 60) { rt.Step(dt); }
};

// The middle of the 1080 x 1920 screen, where a button made with offset {0, 0} is centred.
constexpr Vector2 kCentre{540, 960};

}  // namespace

TEST(Button, ColourFadesOverTheFadeDurationAndJumpsWhenInstant) {
    Screen s;
    int clicks = 0;
    Button* b = s.MakeButton("Play", T(s.canvas), {200, 100}, {0, 0}, &clicks);
    b->colors.fadeDuration = 0.2f;
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    auto* img = b->GetComponent<Image>();
    s.Frame();
    // The state switches inside PointerDown, but the tint moves only as frames pass. That is why
    // the next two checks see Pressed together with an unchanged red of 1.
    s.ui.PointerDown(0, kCentre);
    EXPECT_EQ(b->CurrentState(), Button::SelectionState::Pressed);
    EXPECT_FLOAT_EQ(img->CurrentTint().r, 1);       // nothing has faded yet
    for (int i = 0; i < 6; ++i) s.Frame(1.f / 60);  // 0.1 s: half way
    // Half of the 0.2 s fade from 1 to 0.5 has passed: 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(img->CurrentTint().r, 0.75f, 0.01f);
    // Seven more frames make 13 in all, about 0.217 s. Going past 0.2 s keeps rounding in the
    // summed frame times from leaving the fade just short of its end.
    for (int i = 0; i < 7; ++i) s.Frame(1.f / 60);
    EXPECT_NEAR(img->CurrentTint().r, 0.5f, 1e-5f);

    // Instant transitions (a subclass asking for one) land at once; the multiplier applies.
    struct Probe : Button {
        // The true argument asks for an instant transition, so the tint can be checked without
        // stepping a frame.
        void Jump(SelectionState st) { DoStateTransition(st, true); }
    };
    RectTransform* r =
        MakeRect("Probe", T(s.canvas), {200, 100}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300});
    auto* probeImg = r->GetSceneObject()->AddComponent<Image>();
    auto* probe = r->GetSceneObject()->AddComponent<Probe>();
    probe->colors.colorMultiplier = 1.5f;
    probe->Jump(Button::SelectionState::Disabled);
    // The multiplied red is 1.176, so this also checks that a tint above 1 is kept and not
    // clamped. Alpha is multiplied as well, giving 0.75.
    EXPECT_NEAR(probeImg->CurrentTint().r, 0.784f * 1.5f, 1e-5f);
    EXPECT_NEAR(probeImg->CurrentTint().a, 0.5f * 1.5f, 1e-5f);
}

TEST(Button, ClickListenersAndConfiguredReaction) {
    Screen s;
    int clicks = 0;
    Button* b = s.MakeButton("Play", T(s.canvas), {200, 100}, {0, 0}, &clicks);
    int extra = 0;
    // The delegate is kept in a variable because Remove needs the same one to find the listener
    // again. A lambda passed straight to Add could not be named later.
    Delegate<void()> listener([&] { ++extra; });
    b->onClickListeners.Add(listener);
    s.ui.Tap(kCentre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(extra, 1);
    EXPECT_TRUE(b->onClickListeners.Remove(listener));
    s.ui.Tap(kCentre);
    // The removed listener stays at 1 while the one added by MakeButton goes on counting, so
    // removal touches just the delegate it was given.
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(clicks, 2);

    // A configured call: switch another object off.
    SceneObject* panel = SceneObject::Create("Panel");
    // The configured call names its target, the method as a string and the argument. It runs
    // beside the code listeners, so this tap also brings clicks to 3.
    b->onClick.calls.push_back({panel, "SetActive", false});
    s.ui.Tap(kCentre);
    EXPECT_FALSE(panel->ActiveSelf());

    // Not interactable: no click, disabled look; a release outside the button is no click.
    b->SetInteractable(false);
    s.ui.Tap(kCentre);
    // Still 3 from the three earlier taps; the tap on the disabled button added nothing.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(b->CurrentState(), Button::SelectionState::Disabled);
    b->SetInteractable(true);
    s.ui.PointerDown(0, kCentre);
    // The button covers x 440 to 640 and y 910 to 1010, so {10, 10} is well outside. Press and
    // release must both land on the button to count as a click.
    s.ui.PointerUp(0, {10, 10});
    EXPECT_EQ(clicks, 3);
}

// A one-shot button takes the first tap of a double tap only, and takes taps again once its
// object has been switched off and on (its panel shown anew).
TEST(Button, OneShotActsOnceUntilShownAgain) {
    Screen s;
    int clicks = 0;
    Button* b = s.MakeButton("Retry", T(s.canvas), {200, 100}, {0, 0}, &clicks);
    b->oneShot = true;
    s.ui.Tap(kCentre);
    s.ui.Tap(kCentre);
    b->Press();
    EXPECT_EQ(clicks, 1);
    b->GetSceneObject()->SetActive(false);
    b->GetSceneObject()->SetActive(true);
    s.ui.Tap(kCentre);
    s.ui.Tap(kCentre);
    EXPECT_EQ(clicks, 2);
}

TEST(UISystem, TapOnOverlappingPairReachesOnlyTheTopOne) {
    Screen s;
    int below = 0, above = 0;
    // Below spans x 390 to 690. Above is centred at 590 and spans x 490 to 690, so both contain
    // the screen centre and sibling order alone decides who gets the tap.
    Button* a = s.MakeButton("Below", T(s.canvas), {300, 300}, {0, 0}, &below);
    s.MakeButton("Above", T(s.canvas), {200, 200}, {50, 0}, &above);
    s.ui.Tap(kCentre);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // x is 420 here, left of Above's edge at 490 but still inside Below.
    s.ui.Tap(kCentre + Vector2{-120, 0});  // only the lower one is there
    EXPECT_EQ(below, 1);
    a->GetTransform()->SetAsLastSibling();  // now it draws, and takes taps, on top
    s.ui.Tap(kCentre);
    EXPECT_EQ(below, 2);
    EXPECT_EQ(above, 1);
    // A graphic that takes no taps lets them through to what lies beneath.
    a->GetComponent<Image>()->raycastTarget = false;
    // Below is still the last sibling and drawn on top, yet the tap now lands on Above underneath
    // it.
    s.ui.Tap(kCentre);
    EXPECT_EQ(above, 2);
}

TEST(CanvasGroup, InvisibleBlockingGroupLetsNothingThrough) {
    Screen s;
    int below = 0, inside = 0;
    s.MakeButton("Below", T(s.canvas), {300, 300}, {0, 0}, &below);
    // A size of {0, 0} with anchors stretched from {0, 0} to {1, 1} makes the overlay exactly as
    // large as the canvas, so it lies over the button below.
    RectTransform* overlay = MakeRect("Overlay", T(s.canvas), {0, 0});
    overlay->anchorMin = {0, 0};
    overlay->anchorMax = {1, 1};
    overlay->GetSceneObject()->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
    auto* group = overlay->GetSceneObject()->AddComponent<CanvasGroup>();
    s.MakeButton("Inside", T(overlay), {100, 100}, {0, 400}, &inside);
    group->alpha = 0;
    group->interactable = false;

    // The first tap hits the bare overlay above the lower button, the second hits the button
    // inside the group. Each would click something if the group did not block or disable it.
    s.ui.Tap(kCentre);
    s.ui.Tap(kCentre + Vector2{0, 400});
    EXPECT_EQ(below, 0);   // blocked by the invisible overlay
    EXPECT_EQ(inside, 0);  // not interactable
    UIDrawList list;
    s.ui.BuildDrawList(list);
    // One image is one quad of 4 vertices. The overlay and its inner button would add 8 more if
    // alpha 0 did not drop the whole branch.
    EXPECT_EQ(list.mesh.vertices.size(), 4u);  // the button below; the faded branch draws nothing

    group->blocksRaycasts = false;  // now taps pass through the whole branch
    s.ui.Tap(kCentre);
    EXPECT_EQ(below, 1);
    group->blocksRaycasts = true;
    group->interactable = true;
    // The group's alpha is still 0 here, so a click shows that invisibility alone does not stop
    // input. Only interactable and blocksRaycasts do.
    s.ui.Tap(kCentre + Vector2{0, 400});
    EXPECT_EQ(inside, 1);
}

TEST(UISystem, FindsObjectsByPathForScriptedClicks) {
    Screen s;
    int clicks = 0;
    RectTransform* panel = MakeRect("Shop", T(s.canvas), {600, 600});
    s.MakeButton("BuyButton", T(panel), {200, 100}, {100, -200}, &clicks);
    // The path starts at the canvas object's own name and goes down by child names.
    auto c = s.ui.ScreenCenterOf("Canvas/Shop/BuyButton");
    // An ASSERT, because the result is dereferenced in the next lines and an empty one must end
    // the test here.
    ASSERT_TRUE(c);
    // The panel sits at the screen centre {540, 960}, and the button's offset {100, -200} gives
    // {640, 760}.
    EXPECT_NEAR(c->x, 640, 1e-3f);
    EXPECT_NEAR(c->y, 760, 1e-3f);
    s.ui.Tap(*c);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(s.ui.ScreenCenterOf("Canvas/Shop/Missing"));
    panel->GetSceneObject()->SetActive(false);
    // The button itself was not switched off, only its parent. An object under an inactive
    // ancestor counts as not found, so a scripted click cannot aim at something hidden.
    EXPECT_FALSE(s.ui.ScreenCenterOf("Canvas/Shop/BuyButton"));
}

TEST(Joystick, OutputsInsideAndOutsideTheDeadZone) {
    Screen s;
    // With the anchors spread along the bottom edge, width 0 means the full canvas width, and the
    // touch area covers y 0 to 800.
    RectTransform* area = MakeRect("Stick", T(s.canvas), {0, 800}, {0, 0}, {0.5f, 0});
    area->anchorMax = {1, 0};
    auto* stick = area->GetSceneObject()->AddComponent<Joystick>();
    // At scale 1 a range of 100 makes each pixel of drag worth 0.01 of output, so the expected
    // values below are the drag divided by 100.
    stick->handleRange = 100;
    stick->deadZone = 0.2f;
    // The component provides its background object as soon as it is added, so it can be read
    // before any frame runs.
    SceneObject* base = stick->background->GetSceneObject();
    EXPECT_FALSE(base->ActiveSelf());  // hidden until a thumb lands

    Vector2 land{300, 400};
    s.ui.PointerDown(0, land);
    EXPECT_TRUE(base->ActiveSelf());
    EXPECT_NEAR(stick->background->ScreenRect().Center().x, 300, 1e-3f);  // appears under the thumb
    s.ui.PointerMove(0, land + Vector2{15, 0});  // 0.15: inside the dead zone
    EXPECT_EQ(stick->Direction(), (Vector2{0, 0}));
    s.ui.PointerMove(0, land + Vector2{30, -40});  // 0.5: passes through unscaled
    // The drag is 50 long, or 0.5, above the dead zone of 0.2. The output is the plain 30 / 100
    // and -40 / 100; it is not stretched to start from 0 at the zone's edge.
    EXPECT_NEAR(stick->Horizontal(), 0.3f, 1e-5f);
    EXPECT_NEAR(stick->Vertical(), -0.4f, 1e-5f);
    // 300 pixels would be 3. The output stops at 1 and the handle stops at handleRange, 100 units
    // from the base's centre.
    s.ui.PointerMove(0, land + Vector2{0, 300});  // beyond the range: clamped to 1
    EXPECT_NEAR(stick->Vertical(), 1, 1e-5f);
    EXPECT_NEAR(stick->handle->AnchoredPosition().y, 100, 1e-3f);

    struct Case {
        Joystick::AxisOptions axes;
        bool snapX, snapY;
        Vector2 drag, expected;
    };
    // The unsnapped drag {60, 80} is {0.6, 0.8}, and a single-axis option zeroes the other part.
    // Snapping turns an axis into -1, 0 or 1: {10, -80} leans so little sideways that x becomes 0.
    // In the last row only x snaps, so -0.5 becomes -1 while y keeps its raw 0.05.
    const Case cases[] = {
        {Joystick::AxisOptions::Horizontal, false, false, {60, 80}, {0.6f, 0}},
        {Joystick::AxisOptions::Vertical, false, false, {60, 80}, {0, 0.8f}},
        {Joystick::AxisOptions::Both, true, true, {60, 80}, {1, 1}},    // diagonal
        {Joystick::AxisOptions::Both, true, true, {10, -80}, {0, -1}},  // nearly straight down
        {Joystick::AxisOptions::Both, true, false, {-50, 5}, {-1, 0.05f}},
    };
    for (const Case& c : cases) {
        stick->axisOptions = c.axes;
        stick->snapX = c.snapX;
        stick->snapY = c.snapY;
        // The pointer is still held from the press at land, and drags are measured from there, not
        // from the previous case. The options must be set before this move, since it is the move
        // that computes the output checked below.
        s.ui.PointerMove(0, land + c.drag);
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-5f) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-5f) << c.drag.x << "," << c.drag.y;
    }

    s.ui.PointerUp(0, land + Vector2{60, 80});
    EXPECT_EQ(stick->Direction(), (Vector2{0, 0}));
    EXPECT_FALSE(base->ActiveSelf());
    // A thumb lost while the app is in the background lets go as well.
    s.ui.PointerDown(0, land);
    // The last case's options still apply, so this drag pushes the stick to the right. The zero
    // after SetFocus(false) therefore comes from losing focus, with no PointerUp sent.
    s.ui.PointerMove(0, land + Vector2{80, 0});
    s.rt.SetFocus(false);
    EXPECT_EQ(stick->Horizontal(), 0);
}

namespace {
// Queues a left-button event for the next frame. SDL measures y downwards from the top while the
// tests measure it upwards, hence the flip: y 400 on a height of 1920 becomes 1520. The ASSERT
// leaves only this helper, so the calling test runs on after a failed push.
void PushMouse(Uint32 type, Vector2 screen, float screenHeight) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(screen.x);
    e.button.y = static_cast<Sint32>(screenHeight - screen.y);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}
}  // namespace

// A press and release inside one frame is a whole tap for the UI, from the mouse and from a
// finger: the button is clicked and the stick's ring does not stay behind.
TEST(UISystem, APressShorterThanAFrameIsAWholeTap) {
    // The inner block below destroys the Screen and its runtime before SDL_QuitSubSystem closes
    // the event queue that they read from.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        Screen s;
        InputSystem& input = s.rt.Get<InputSystem>();
        // Must match the height that PushMouse flips with, or the events would land at another y.
        input.SetScreenSize({1080, 1920});
        RectTransform* area = MakeRect("Stick", T(s.canvas), {0, 800}, {0, 0}, {0.5f, 0});
        area->anchorMax = {1, 0};
        auto* stick = area->GetSceneObject()->AddComponent<Joystick>();
        SceneObject* ring = stick->background->GetSceneObject();
        int clicks = 0;
        s.MakeButton("Button", T(s.canvas), {200, 200}, {0, 400}, &clicks);
        // The stick's area ends at y 800 and the button covers y 1260 to 1460, so each point hits
        // exactly one of them.
        const Vector2 onStick{300, 400}, onButton = kCentre + Vector2{0, 400};

        PushMouse(SDL_MOUSEBUTTONDOWN, onStick, 1920);
        s.Frame();
        EXPECT_TRUE(ring->ActiveSelf());  // a held press shows the ring
        PushMouse(SDL_MOUSEBUTTONUP, onStick, 1920);
        s.Frame();
        EXPECT_FALSE(ring->ActiveSelf());

        // Both events wait in the queue and are handled in the same Frame. Keeping only the final
        // button state would lose the press, and handling the press alone would leave the ring
        // showing.
        PushMouse(SDL_MOUSEBUTTONDOWN, onStick, 1920);
        PushMouse(SDL_MOUSEBUTTONUP, onStick, 1920);
        s.Frame();
        EXPECT_FALSE(ring->ActiveSelf());
        EXPECT_FALSE(stick->IsHeld());
        PushMouse(SDL_MOUSEBUTTONDOWN, onButton, 1920);
        PushMouse(SDL_MOUSEBUTTONUP, onButton, 1920);
        s.Frame();
        EXPECT_EQ(clicks, 1);

        // The same two checks through injected pointers, which bypass the SDL queue.
        input.InjectPointer(PointerAction::Down, onStick);
        input.InjectPointer(PointerAction::Up, onStick);
        s.Frame();
        EXPECT_FALSE(ring->ActiveSelf());
        input.InjectPointer(PointerAction::Down, onButton);
        input.InjectPointer(PointerAction::Up, onButton);
        s.Frame();
        EXPECT_EQ(clicks, 2);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A release belongs to the UI when its press began on anything of it that takes taps (a
// control, a panel, a banner strip over the stick) or it ends over a control; lifting the thumb
// off the stick belongs to the world.
TEST(UISystem, ReleaseTakenByUIForControlsAndPanelsButNotForTheStick) {
    Screen s;
    RectTransform* area = MakeRect("Stick", T(s.canvas), {0, 800}, {0, 0}, {0.5f, 0});
    area->anchorMax = {1, 0};
    area->GetSceneObject()->AddComponent<Joystick>();
    int clicks = 0;
    s.MakeButton("Button", T(s.canvas), {200, 200}, {0, 400}, &clicks);
    RectTransform* strip = MakeRect("Strip", T(s.canvas), {0, 170}, {0, 0}, {0.5f, 0});
    strip->anchorMax = {1, 0};
    strip->GetSceneObject()->AddComponent<Graphic>();
    InputSystem& input = s.rt.Get<InputSystem>();
    const Vector2 onStick{300, 400}, onButton = kCentre + Vector2{0, 400}, empty{540, 1800};
    const Vector2 onStrip{300, 60};
    struct Case {
        const char* what;
        Vector2 press, release;
        bool taken;
    };
    for (const Case& c : {Case{"lift off the stick", onStick, onStick + Vector2{80, 0}, false},
                          Case{"tap in the empty top half", empty, empty, false},
                          Case{"tap on a button", onButton, onButton, true},
                          Case{"drag from the stick onto a button", onStick, onButton, true},
                          Case{"drag off a button", onButton, empty, true},
                          Case{"tap on a strip over the stick", onStrip, onStrip, true},
                          Case{"drag from the strip onto the stick", onStrip, onStick, true},
                          Case{"drag from the stick onto the strip", onStick, onStrip, false}}) {
        input.InjectPointer(PointerAction::Down, c.press);
        s.Frame();
        EXPECT_FALSE(s.ui.ReleaseTakenByUI()) << c.what;
        input.InjectPointer(PointerAction::Move, c.release);
        s.Frame();
        input.InjectPointer(PointerAction::Up, c.release);
        s.Frame();
        EXPECT_EQ(s.ui.ReleaseTakenByUI(), c.taken) << c.what;
        s.Frame();
        EXPECT_FALSE(s.ui.ReleaseTakenByUI()) << c.what << ": only in the frame of the release";
    }
}

// Only a mouse hovers. A lifted finger is nowhere: a button that comes to lie where the last
// tap was stays unlit until a mouse moves over it.
TEST(UISystem, NothingHoversWithoutAMouse) {
    Screen s;
    int clicks = 0;
    Button* b = s.MakeButton("Play", T(s.canvas), {200, 100}, {0, 600}, &clicks);
    auto& input = s.rt.Get<InputSystem>();
    input.InjectPointer(PointerAction::Down, kCentre);
    s.Frame();
    input.InjectPointer(PointerAction::Up, kCentre);
    s.Frame();
    b->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});  // now under the tap
    for (int i = 0; i < 3; ++i) s.Frame();
    EXPECT_EQ(b->CurrentState(), Button::SelectionState::Normal);
    EXPECT_EQ(clicks, 0);

    input.InjectPointer(PointerAction::Move, kCentre + Vector2{0, 20});  // a mouse, hovering
    s.Frame();
    EXPECT_EQ(b->CurrentState(), Button::SelectionState::Highlighted);
}
