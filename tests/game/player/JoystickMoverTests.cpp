/*
 * Steps a small level frame by frame, steers a player with an on-screen stick and keyboard axes,
 * and measures the speed and heading that result. Level builds the screen, the stick and the
 * player; a test sets input through Push or Keys, and Walk turns the distance covered into units
 * per second. Hits and move locks are then used to slow or stop the mover, and the last tests
 * follow a marker that runs ahead of the player. Injected axes land on the next frame, so tests
 * that use Keys step once before measuring.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/player/Character.h"
#include "game/player/CharacterDirectionShower.h"
#include "game/player/JoystickMover.h"

using namespace engine;
using namespace game;

namespace {
const std::string kJoystickMoverAssets = std::string(TIPTOE_FIXTURES) + "/player";
// With a fixed step, frame counts are times: 20 frames make one second.
constexpr float kJoystickMoverDt = 0.05f;
constexpr Vector2 kCentre{540, 960};

// A portrait screen whose whole area is the joystick's touch area, and the player: a
// character with a character controller, the joystick mover and a body that can fall flat.
struct Level {
    // Members are initialised in the order they are declared, and ui is fetched from rt, so rt has
    // to stay first.
    Runtime rt{{.assetsDir = kJoystickMoverAssets}};
    UISystem& ui = rt.Get<UISystem>();
    Joystick* stick = nullptr;
    SceneObject* player = nullptr;
    Character* character = nullptr;
    CharacterController* controller = nullptr;
    JoystickMover* mover = nullptr;

    explicit Level(bool withController = true) {
        ui.SetScreenSize(1080, 1920);
        SceneObject* canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* area = SceneObject::Create("Stick", canvas->GetTransform());
        auto* rect = area->AddComponent<RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        stick = area->AddComponent<Joystick>();
        // Push scales by the same 100, so a deflection of 1 is the full range; the two numbers
        // have to change together.
        stick->handleRange = 100;

        // The player is put together outside the scene and handed over whole, with its joystick
        // and animator controller already set.
        auto root = SceneObject::CreateDetached("Player");
        if (withController) controller = root->AddComponent<CharacterController>();
        character = root->AddComponent<Character>();
        mover = root->AddComponent<JoystickMover>();
        mover->joystick = stick;
        auto body = SceneObject::CreateDetached("Body");
        body->AddComponent<Animator>()->runtimeAnimatorController =
            Resources::Load<RuntimeAnimatorController>("Animations/CharacterRig");
        root->AdoptChild(std::move(body));
        // Taken before the unique_ptr is moved away. From then on the scene owns the player, and
        // the raw pointers in Level are only good while it does.
        player = root.get();
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::move(root));
        rt.GetScene().AdoptRoots(std::move(roots));
        rt.Step(kJoystickMoverDt);
    }

    // Deflects the stick by a fraction of its range (screen y up).
    void Push(Vector2 deflection) {
        // The finger is left down, so the deflection lasts over the following frames until a
        // PointerUp.
        ui.PointerDown(0, kCentre);
        ui.PointerMove(0, kCentre + deflection * 100.f);
    }
    void Keys(float h, float v) {
        rt.Get<InputSystem>().InjectAxis("Horizontal", h);
        rt.Get<InputSystem>().InjectAxis("Vertical", v);
    }
    Vector3 Position() const { return player->GetTransform()->Position(); }
    // World units per second over `frames` frames.
    Vector3 Walk(int frames = 10) {
        // Ten frames are 0.5 s, so 2.5 units covered come back as 5. The result is an average:
        // frames spent standing still pull it down.
        Vector3 from = Position();
        for (int i = 0; i < frames; ++i) rt.Step(kJoystickMoverDt);
        return (Position() - from) / (frames * kJoystickMoverDt);
    }
    float AngleTo(Vector3 dir) const {
        return math::Angle(player->GetTransform()->Rotation(), math::LookRotation(dir));
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

// Keyboard and stick add up on the world's ground plane, not normalised.
TEST(JoystickMover, VelocityFromStickAndKeys) {
    struct Case {
        const char* name;
        Vector2 stick;
        float h, v;
        Vector3 velocity;
    };
    // The speed one source gives at full deflection. Stick and key together make (1 + 1) * 5 = 10,
    // and two keys give 5 on each axis, about 7.07 along the diagonal.
    const float d = 5;
    const Case cases[] = {
        {"nothing pushed", {0, 0}, 0, 0, {0, 0, 0}},
        {"keys right", {0, 0}, 1, 0, {d, 0, 0}},
        {"keys diagonal", {0, 0}, 1, 1, {d, 0, d}},  // faster than moveSpeed
        {"stick up", {0, 1}, 0, 0, {0, 0, d}},
        {"stick half left", {-0.5f, 0}, 0, 0, {-d / 2, 0, 0}},
        {"stick and keys together", {1, 0}, 1, 0, {2 * d, 0, 0}},
        {"stick against keys", {0, -1}, 0, 1, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Level l;
        l.Keys(k.h, k.v);
        // The keyboard cases run with no finger on the screen at all, not with one resting at the
        // centre.
        if (k.stick != Vector2{0, 0}) l.Push(k.stick);
        l.rt.Step(kJoystickMoverDt);  // injected input lands at the next frame
        ExpectNear(l.Walk(), k.velocity);
    }
}

TEST(JoystickMover, WithoutAJoystickNothingMoves) {
    Level l;
    // The key alone would give 5 to the right, so a missing joystick switches keyboard steering
    // off as well.
    l.mover->joystick = nullptr;
    l.Keys(1, 0);
    l.rt.Step(kJoystickMoverDt);
    ExpectNear(l.Walk(), {0, 0, 0});
    EXPECT_LT(l.AngleTo({0, 0, 1}), 1e-3f);
}

TEST(JoystickMover, MovesTheTransformWhenThereIsNoController) {
    Level l(false);
    l.Push({1, 0});
    // No settling step is needed after Push: the average reaches the full 5, so the stick already
    // acts in the first frame.
    ExpectNear(l.Walk(), {5, 0, 0});
}

TEST(JoystickMover, TurnsTowardsTheDirectionOfTravel) {
    Level l;
    l.Push({1, 0});
    l.rt.Step(kJoystickMoverDt);
    float first = l.AngleTo({1, 0, 0});
    // The player starts 90 degrees away from +X. One frame has to take off some of that but less
    // than half, which rules out both standing still and snapping round.
    EXPECT_GT(first, 45);
    EXPECT_LT(first, 90);
    l.Walk(40);
    EXPECT_LT(l.AngleTo({1, 0, 0}), 0.5f);
    // Letting go keeps the heading.
    l.ui.PointerUp(0, kCentre);
    l.Walk(5);
    EXPECT_LT(l.AngleTo({1, 0, 0}), 0.5f);
}

// Knocked down: a quarter of the speed and of the turning rate, and the mover keeps going.
TEST(JoystickMover, KnockedDownMovesAndTurnsAtTheKnockDownFactor) {
    Level normal, knocked;
    knocked.character->Hit(false);
    // Both levels get the same push and a single frame, so the difference in heading comes from
    // the hit alone.
    for (Level* l : {&normal, &knocked}) {
        l->Push({1, 0});
        l->rt.Step(kJoystickMoverDt);
    }
    EXPECT_LT(normal.AngleTo({1, 0, 0}), knocked.AngleTo({1, 0, 0}));
    ExpectNear(knocked.Walk(), {1.25f, 0, 0});
    EXPECT_TRUE(knocked.mover->IsEnabled());
}

// A fall locks movement: the mover and the controller's collision are off for the fall and
// come back when the lock is allowed again.
TEST(JoystickMover, AFallSwitchesTheMoverAndTheControllerOff) {
    Level l;
    l.Push({0, 1});
    l.character->Hit(true);  // the fixture's "FallFlat" lasts 1.5 s
    EXPECT_FALSE(l.mover->IsEnabled());
    EXPECT_FALSE(l.controller->IsEnabled());
    // The stick stays pushed throughout. These 20 frames reach 1.0 s, inside the fall; the next 12
    // reach 1.6 s, just past it; the last 4 end at 1.8 s, still within the knock-down.
    ExpectNear(l.Walk(20), {0, 0, 0});
    l.Walk(12);
    EXPECT_TRUE(l.mover->IsEnabled());
    EXPECT_TRUE(l.controller->IsEnabled());
    // Still knocked down (2 s): on at a quarter of the speed.
    ExpectNear(l.Walk(4), {0, 0, 1.25f});
}

TEST(JoystickMover, FollowsAnyMoveLockAndFindsItsCharacter) {
    Level l;
    EXPECT_EQ(l.mover->GetCharacter(), l.character);
    EXPECT_EQ(l.mover->Controller(), l.controller);
    int other = 0;
    // The requester here is an unrelated address, so the mover follows the lock itself and not
    // only the character's falls.
    l.character->IsCanMove.Disallow(&other);
    EXPECT_FALSE(l.mover->IsEnabled());
    l.character->IsCanMove.Allow(&other);
    EXPECT_TRUE(l.mover->IsEnabled());
    // Switching the mover off and on again does not stack its lock listeners.
    l.mover->SetEnabled(false);
    l.mover->SetEnabled(true);
    l.character->IsCanMove.Disallow(&other);
    // Switched on by hand while the lock is still closed; the Allow that follows must leave the
    // mover on all the same.
    l.mover->SetEnabled(true);
    l.character->IsCanMove.Allow(&other);
    EXPECT_TRUE(l.mover->IsEnabled());
}

TEST(CharacterDirectionShower, MarkerReachGrowsWithSpeed) {
    struct Case {
        const char* name;
        Vector2 stick;
        bool knocked;
        float minRadius;
        float distance;
        bool shown;
    };
    // The reach runs from minRadius to maxRadius with the share of the current top speed: at half
    // speed 1 + (3 - 1) * 0.5 = 2. Standstill is a case of its own: the marker sits on the player,
    // hidden, even when minRadius is 1.
    const Case cases[] = {
        {"standstill", {0, 0}, false, 1, 0, false},
        {"standstill without a minimum", {0, 0}, false, 0, 0, false},
        {"full speed", {1, 0}, false, 1, 3, true},
        {"half speed", {0.5f, 0}, false, 1, 2, true},
        {"knocked down at full stick", {1, 0}, true, 1, 3, true},  // against the slowed speed
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Level l;
        SceneObject* marker = SceneObject::Create("Marker");
        auto* shower = l.player->AddComponent<CharacterDirectionShower>();
        shower->character = l.character;
        shower->dirTarget = marker->GetTransform();
        shower->minRadius = k.minRadius;
        shower->maxRadius = 3;
        if (k.knocked) l.character->Hit();
        if (k.stick != Vector2{0, 0}) l.Push(k.stick);
        l.Walk(3);
        Vector3 offset = marker->GetTransform()->Position() - l.Position();
        EXPECT_NEAR(glm::length(offset), k.distance, 1e-2f);
        EXPECT_NEAR(offset.z, 0, 1e-4f);
        EXPECT_EQ(marker->ActiveSelf(), k.shown);
    }
}

TEST(CharacterDirectionShower, LerpGlidesTowardsThePlace) {
    Level l;
    SceneObject* marker = SceneObject::Create("Marker");
    auto* shower = l.player->AddComponent<CharacterDirectionShower>();
    shower->character = l.character;
    shower->dirTarget = marker->GetTransform();
    shower->minRadius = 1;
    shower->maxRadius = 3;
    shower->useLerp = true;
    shower->lerpSpeed = 5;  // a quarter of the way per 0.05 s frame
    l.Push({1, 0});
    // After two frames the marker is still on its way, so the next step is large enough to
    // measure.
    l.Walk(2);
    Vector3 start = marker->GetTransform()->Position();
    l.rt.Step(kJoystickMoverDt);
    // The player's position is read after the step, so the marker has to aim from where the player
    // has just arrived. At 5 units per second the frame before was 0.25 behind, which would show
    // well beyond the tolerance.
    Vector3 target = l.Position() + Vector3{3, 0, 0};
    Vector3 expected = start + (target - start) * 0.25f;
    ExpectNear(marker->GetTransform()->Position(), expected, 1e-3f);
}
