/*
 * Runs a character's hold, carry and drop cycle in a small simulated world and checks what shows
 * on the outside: bus announcements, lock requests, parenting, haptics and the chosen target. Each
 * test builds its own World and, where a character is needed, a rig in it, then places objects by
 * coordinates and lets frames run so that detection catches up before a target is read. A pick-up
 * or put-down is a request completed by an animation event, "Get" or "Put"; tests either let
 * simulated time pass until the clip sends it or invoke it by hand on the receiver. The controller
 * tests go through injected keys and pointer taps instead of calling the holder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../engine/ui/UITestSupport.h"
#include "HoldRig.h"
#include "engine/audio/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "game/player/HoldController.h"
#include "game/player/JoystickMover.h"
#include "game/player/ObjectsSelector.h"
#include "game/player/SetPhysicsLayersMatrix.h"

using namespace holdtest;

namespace {

// The pick-up and drop announcements on the bus, as "Get Crate" / "Lose Crate".
struct BusLog {
    // Both vectors grow together, one entry per announcement, so lines[i] describes pairs[i].
    std::vector<std::string> lines;
    std::vector<HolderObjectPair> pairs;
    // The listeners capture this, so the log must stay at the address it was built at for as long
    // as the bus may call them. Tests create it before the pick-up they want to see.
    explicit BusLog(EventManager* bus) {
        for (const char* name : {"OnGetObject", "OnLoseObject"}) {
            // Comparing with a std::string compares the text; two const char pointers under ==
            // would compare addresses.
            std::string tag = name == std::string("OnGetObject") ? "Get " : "Lose ";
            bus->AddListener<HolderObjectPair>(
                name, std::function<void(HolderObjectPair)>([this, tag](HolderObjectPair p) {
                    lines.push_back(tag + p.object->GetSceneObject()->GetName());
                    pairs.push_back(p);
                }));
        }
    }
};

// Tells who is forbidding, which IsAllow() cannot when several requesters may be on the lock at
// once. Requesters are told apart by address alone.
bool HasRequestOf(Forbidder& lock, const void* requester) {
    const auto& f = lock.forbidders();
    return std::find(f.begin(), f.end(), requester) != f.end();
}

// Picks up without waiting for the animation.
void PickUpNow(PlayerRig& p, HoldableObject* h) {
    // Hold(h) only files the request; the "Get" event is what attaches the object. No frame runs
    // in between, so a caller that needs detections or a target has to step the world itself.
    p.holder->Hold(h);
    p.receiver->InvokeEvent("Get");
}

}  // namespace

// Follows one crate through the full cycle with the clips sending their own events. The locks are
// read both while an animation runs and after its event, because a request left behind would block
// the next pick-up or put-down.
TEST(Holder, PickUpAndPutDownFollowTheirAnimations) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    BusLog bus(w.bus);
    // The holder's own callbacks are logged apart from the bus, so a missing or doubled call on
    // one channel cannot hide behind the other.
    std::vector<std::string> own;
    p.holder->onHold.Add([&](HoldableObject* o) { own.push_back("hold " + o->GetName()); });
    p.holder->onRelease.Add([&](HoldableObject* o) { own.push_back("release " + o->GetName()); });
    // The Hold() below names no object and relies on the current target, so the crate has to be
    // detected first.
    w.Frames();
    ASSERT_EQ(p.holder->GetTarget(), crate);
    // Haptics are counted as a difference from here, so plays from earlier tests in the same
    // process do not matter.
    const int haptics = Haptics::PlayCount();

    p.holder->Hold();
    EXPECT_TRUE(p.animator->GetBool("Get"));
    // Between request and event the lock is already taken while HoldingObject() is still null.
    EXPECT_FALSE(p.holder->IsCanHold().IsAllow());
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);
    w.Seconds(1);  // the clip's "Get" event lands at 0.45 s
    ASSERT_EQ(p.holder->HoldingObject(), crate);
    EXPECT_TRUE(p.holder->IsCanHold().IsAllow());
    // Carrying forbids swinging; the spring bone test further down shows what hangs on that lock.
    EXPECT_FALSE(p.holder->IsCanSwing().IsAllow());
    EXPECT_TRUE(p.animator->GetBool("Hold"));
    EXPECT_EQ(crate->GetTransform()->Parent(), p.hands);
    EXPECT_TRUE(crate->IsHolding());
    EXPECT_EQ(p.holder->GetTarget(), nullptr);  // nothing while carrying
    ASSERT_EQ(bus.pairs.size(), 1u);
    EXPECT_EQ(bus.pairs[0].holder, p.holder);
    EXPECT_EQ(bus.pairs[0].object, crate);
    EXPECT_EQ(Haptics::PlayCount(), haptics + 1);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::LightImpact);

    p.holder->Release(false);
    EXPECT_EQ(crate->GetTransform()->Parent(), p.arm);  // the arm carries it down
    EXPECT_FALSE(p.holder->IsCanRelease().IsAllow());
    // Had this second request been accepted, it would show as another "Lose" or "release" entry or
    // as a third haptic in the checks below.
    p.holder->Release(false);  // refused while the put-down runs
    w.Seconds(1);
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);
    EXPECT_TRUE(p.holder->IsCanRelease().IsAllow());
    EXPECT_TRUE(p.holder->IsCanSwing().IsAllow());
    EXPECT_FALSE(p.animator->GetBool("Hold"));
    EXPECT_FALSE(crate->IsHolding());
    EXPECT_EQ(crate->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(bus.lines, (std::vector<std::string>{"Get Crate", "Lose Crate"}));
    EXPECT_EQ(own, (std::vector<std::string>{"hold Crate", "release Crate"}));
    EXPECT_EQ(Haptics::PlayCount(), haptics + 2);

    // Let go it falls, turned to face the character.
    w.Seconds(1.5f);
    Vector3 pos = crate->GetTransform()->Position();
    EXPECT_NEAR(pos.y, 0.25f, 0.05f);
    Vector3 toHolder = p.holder->GetTransform()->Position() - pos;
    // Only the heading matters, so height is dropped from both vectors before they are normalised.
    // A dot product above 0.999 means they are less than about 2.6 degrees apart.
    toHolder.y = 0;
    Vector3 facing = crate->GetTransform()->Forward();
    EXPECT_GT(glm::dot(glm::normalize(toHolder), glm::normalize(Vector3{facing.x, 0, facing.z})),
              0.999f);
}

// Checks the carry pose by its result: the crate's own hold point, taken to world space, has to
// meet the holder's hold position with offsets and rotations set on both sides.
TEST(Holder, CarriedObjectSitsWithItsHoldPointOnTheHolders) {
    World w;
    PlayerRig p(w);
    p.holder->holdLocalOffset = {0, 0, 0.2f};
    p.holder->localRotation = {0, 90, 0};
    p.holder->fixTransformDirection = {0, 0, 0};
    // With the hands turned, a pose that left their rotation out would be 30 degrees off.
    p.hands->GetSceneObject()->GetTransform()->SetLocalRotation(math::Euler(0, 30, 0));
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    crate->holdLocalOffset = {0.1f, -0.25f, 0};
    crate->localRotation = {0, 45, 0};
    PickUpNow(p, crate);

    Transform* t = crate->GetTransform();
    Vector3 ownPoint = t->TransformPoint(crate->holdLocalOffset);
    Vector3 holdPoint = p.holder->HoldPosition();
    EXPECT_NEAR(glm::distance(ownPoint, holdPoint), 0, 1e-4);
    // Turned against its own localRotation, then by the holder's extra 90 degrees.
    Quaternion expected = math::AngleAxis(90, p.hands->Rotation() * Vector3{0, 1, 0}) *
                          p.hands->Rotation() * glm::inverse(math::Euler(0, 45, 0));
    // A turn about the hands' own up axis is the same as a turn inside the hands, so relative to
    // them the crate ends at 90 - 45 = 45 degrees. A quaternion and its negation are the same
    // rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(t->Rotation(), expected)), 1, 1e-4);

    // A saved pose wins over the computed one.
    p.holder->PerformRelease(true);
    crate->useSavedTRSData = true;
    SavedTRSData pose;
    pose.position = {0.3f, 0.2f, 0.1f};
    pose.rotation = math::Euler(0, 0, 20);
    // The pose is saved while the crate hangs on the hands because it is local to them. The crate
    // is then taken off again, so the checks see what the pick-up did and not the pose left here.
    crate->GetTransform()->SetParent(p.hands, false);
    crate->GetTransform()->SetLocalPosition(pose.position);
    crate->GetTransform()->SetLocalRotation(pose.rotation);
    crate->SaveTRSData();
    crate->GetTransform()->SetParent(nullptr, true);
    PickUpNow(p, crate);
    EXPECT_NEAR(glm::distance(t->LocalPosition(), pose.position), 0, 1e-5);
    EXPECT_NEAR(std::abs(glm::dot(t->LocalRotation(), pose.rotation)), 1, 1e-5);
}

TEST(Holder, ForwardRayWinsOnlyForCandidates) {
    struct Case {
        const char* name;
        float farZ;
        bool farInstalledOnStart;
        bool farWins;
    };
    // Near is about 1.28 from the origin and Far 2.5 or 4.5, so distance alone would pick Near
    // each time. Lying straight ahead lets Far win, but only while it is a candidate: inside the
    // volume and not installed from the start.
    const Case cases[] = {
        {"far on the ray inside the volume", 2.5f, false, true},
        {"far on the ray outside the volume", 4.5f, false, false},
        {"far on the ray but in place from the start", 2.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        PlayerRig p(w);
        HoldableObject* nearOne = MakeObject("Near", {1, 0, 0.8f});
        HoldableObject* farOne =
            MakeObject("Far", {0, 0, c.farZ}, {nullptr, false, c.farInstalledOnStart});
        w.Frames();
        EXPECT_EQ(p.holder->GetTarget(), c.farWins ? farOne : nearOne);
    }
}

TEST(Holder, EqualDistancesKeepTheEarlierReport) {
    // Mirrored positions are equally far away, so the tie falls to whichever was reported first.
    // Both objects start out of reach at z = 10 and are brought in one at a time with frames
    // between, which fixes the order of the reports.
    for (bool leftFirst : {true, false}) {
        SCOPED_TRACE(leftFirst);
        World w;
        PlayerRig p(w);
        HoldableObject* left = MakeObject("Left", {-1, 0, 10});
        HoldableObject* right = MakeObject("Right", {1, 0, 10});
        HoldableObject* first = leftFirst ? left : right;
        HoldableObject* second = leftFirst ? right : left;
        w.Frames();
        // x is read back from the object, so the same lines serve either side.
        Vector3 p1 = first->GetTransform()->Position();
        first->GetTransform()->SetPosition({p1.x, 0, 1.5f});
        w.Frames();
        Vector3 p2 = second->GetTransform()->Position();
        second->GetTransform()->SetPosition({p2.x, 0, 1.5f});
        w.Frames();
        // With only one of them detected there would be no tie, and the next check would prove
        // nothing.
        ASSERT_EQ(p.holder->GetTriggerSensorHandler()->TriggersList().size(), 2u);
        EXPECT_EQ(p.holder->GetTarget(), first);
        // Nearer by a hair wins whatever the order.
        second->GetTransform()->SetPosition({p2.x, 0, 1.45f});
        w.Frames();
        // Moving in from 1.5 to 1.45 cuts the squared distance from 3.25 to about 3.10 but widens
        // the angle by about 0.9 degrees. The target therefore goes by distance, not by the
        // distance-plus-angle score that sorts the trigger list.
        EXPECT_EQ(p.holder->GetTarget(), second);
    }
}

TEST(Holder, HitDuringPutDownDropsAtOnceAndTheLatePutOnlyClears) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    BusLog bus(w.bus);
    int releases = 0;
    p.holder->onRelease.Add([&](HoldableObject*) { ++releases; });
    PickUpNow(p, crate);
    p.holder->Release(false);
    ASSERT_TRUE(p.holder->IsPutDownPending());

    // No frame has run since Release(), so "Put" cannot have come from the clip yet and the drop
    // seen below is the work of the hit alone.
    p.character->Hit();
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);
    EXPECT_FALSE(crate->IsHolding());
    EXPECT_TRUE(p.holder->IsCanRelease().IsAllow());
    EXPECT_EQ(bus.lines, (std::vector<std::string>{"Get Crate", "Lose Crate"}));
    EXPECT_EQ(releases, 1);

    // The event arrives with the object already gone. Handling it as a normal put-down would push
    // the counts past two bus lines and one release.
    p.receiver->InvokeEvent("Put");
    EXPECT_FALSE(p.holder->IsPutDownPending());
    EXPECT_EQ(bus.lines.size(), 2u);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(p.holder->IsCanRelease().IsAllow());
}

TEST(Holder, SilentReleaseStillCallsListenersAndPlaysFeedback) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    BusLog bus(w.bus);
    std::vector<HoldableObject*> released;
    p.holder->onRelease.Add([&](HoldableObject* o) {
        released.push_back(o);
        EXPECT_EQ(p.holder->HoldingObject(), o);  // still set while listeners run
    });
    PickUpNow(p, crate);
    // Read after the pick-up, so the difference below counts the drop alone.
    const int haptics = Haptics::PlayCount();
    // Silent concerns the bus only: "Lose Crate" is left out, while the holder's own listeners and
    // the haptic still run.
    p.holder->Release(true);
    p.receiver->InvokeEvent("Put");
    EXPECT_EQ(released, std::vector<HoldableObject*>{crate});
    EXPECT_EQ(bus.lines, std::vector<std::string>{"Get Crate"});
    EXPECT_EQ(Haptics::PlayCount(), haptics + 1);
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);

    // With nothing carried a put-down request starts nothing and leaves no lock behind.
    p.animator->ResetTrigger("Put");
    p.holder->Release(false);
    EXPECT_FALSE(p.holder->IsPutDownPending());
    EXPECT_TRUE(p.holder->IsCanRelease().IsAllow());
    // The first put-down may have left the trigger set, as no frame has run since to consume it.
    // It was reset above so that this reads the second request alone.
    EXPECT_FALSE(p.animator->GetBool("Put"));
}

TEST(Holder, KnockDownTakesBackAPendingPickUp) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    BusLog bus(w.bus);
    w.Frames();
    p.holder->Hold();
    ASSERT_TRUE(p.holder->IsPickUpPending());

    // The fall interrupts the pick-up: its "Get" never comes.
    p.character->Hit(true);
    EXPECT_FALSE(p.holder->IsPickUpPending());
    // IsAllow() would be false with either request on the lock, so the two are told apart: the
    // holder's own must be withdrawn and the character's, for the fall, must be there.
    EXPECT_FALSE(HasRequestOf(p.holder->IsCanHold(), p.holder));
    EXPECT_TRUE(HasRequestOf(p.holder->IsCanHold(), p.character));
    p.receiver->InvokeEvent("Get");  // a stray event completes nothing
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);

    w.Seconds(3);  // knock-down (2 s) and fall (1.8 s) are over
    EXPECT_FALSE(p.character->IsKnockDown());
    EXPECT_TRUE(p.holder->IsCanHold().IsAllow());
    EXPECT_TRUE(bus.lines.empty());
    // A complete second pick-up shows that nothing of the interrupted one is left in the way.
    p.holder->Hold();
    w.Seconds(1);
    EXPECT_EQ(p.holder->HoldingObject(), crate);
}

TEST(Holder, InterruptedPickUpWithoutKnockDownKeepsItsLock) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    w.Frames();
    p.animator->SetEnabled(false);  // the animation never reaches its event
    p.holder->Hold();
    w.Seconds(1.5f);
    EXPECT_FALSE(p.holder->IsCanHold().IsAllow());
    p.holder->Hold();  // refused
    // The refused call files no request of its own; the one counted is from the first Hold().
    EXPECT_EQ(p.holder->IsCanHold().forbidders().size(), 1u);
    // Hold(object) does not ask the lock, and its "Get" releases one request.
    p.holder->Hold(crate);
    p.receiver->InvokeEvent("Get");
    EXPECT_EQ(p.holder->HoldingObject(), crate);
    // One request from the first Hold(), one more from Hold(crate), one released by "Get": 1 + 1 -
    // 1 = 1. The same requester can thus be on the lock twice; a lock that kept a single entry per
    // requester would end at 0.
    EXPECT_EQ(p.holder->IsCanHold().forbidders().size(), 1u);
}

TEST(Holder, PickUpOfAnObjectTakenMeanwhileAttachesNothing) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    BusLog bus(w.bus);
    p.holder->Hold(crate);
    // This marks the crate as held without going through the holder, whose request is still
    // pending and meets the change only when "Get" arrives.
    crate->Hold();  // somebody else got there first
    p.receiver->InvokeEvent("Get");
    EXPECT_EQ(p.holder->HoldingObject(), nullptr);
    // The failed pick-up has to undo itself completely: its request is withdrawn, swinging stays
    // allowed and nothing is announced.
    EXPECT_TRUE(p.holder->IsCanHold().IsAllow());
    EXPECT_TRUE(p.holder->IsCanSwing().IsAllow());
    EXPECT_TRUE(bus.lines.empty());
}

TEST(Holder, CandidatesAfterADropAreTheSensorsDetections) {
    World w;
    PlayerRig p(w);
    HoldableObject* a = MakeObject("A", {0, 0, 1.5f});
    HoldableObject* b = MakeObject("B", {1, 0, 1});
    HoldableObject* c = MakeObject("C", {-1, 0, 8});
    w.Frames();
    PickUpNow(p, a);
    // B and C trade places while A is carried: B leaves reach for z = 8 and C comes in from there.
    // A candidate list kept from before the pick-up would still name B.
    b->GetTransform()->SetPosition({1, 0, 8});
    c->GetTransform()->SetPosition({-1, 0, 1});
    w.Frames();
    p.holder->PerformRelease(false);

    std::vector<HoldableObject*> expected;
    // A detected scene object may be just a part of a holdable, so the search climbs to the root
    // and looks down from there for the component. Detections without one are skipped. The
    // comparison below also covers the order.
    for (SceneObject* o : p.sensor->GetDetected())
        if (auto* h = o->GetTransform()
                          ->Root()
                          ->GetSceneObject()
                          ->GetComponentInChildren<HoldableObject>())
            expected.push_back(h);
    EXPECT_EQ(p.holder->GetTriggerSensorHandler()->TriggersList(), expected);
    // These two counts guard against the sensor and the list being out of date in the same way.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), b), 0);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), c), 1);
}

TEST(TriggerSensorHandler, SortsByDistanceAndAngle) {
    World w;
    PlayerRig p(w);
    // Scores: |planar offset|^2 + degrees off forward.
    HoldableObject* ahead = MakeObject("Ahead", {0, 0, 2.5f});      // 6.25 + 0
    HoldableObject* aside = MakeObject("Aside", {1.2f, 0, 1.2f});   // 2.88 + 45
    HoldableObject* close = MakeObject("Close", {-0.5f, 0, 0.6f});  // 0.61 + 39.8
    w.Frames();
    auto sorted = p.holder->GetTriggerSensorHandler()->SortedTriggersList();
    // Lowest score first: 6.25, about 40.4, about 47.9. Distance alone would put Ahead last, as it
    // is the furthest of the three.
    EXPECT_EQ(sorted, (std::vector<HoldableObject*>{ahead, close, aside}));
    // Code that needs the order of the reports has to read the list before asking for the sorted
    // one.
    EXPECT_EQ(p.holder->GetTriggerSensorHandler()->TriggersList(), sorted);  // sorted in place
}

// Space counts on its down edge: held for 3 s it picks up once and puts nothing down; the next
// press puts it down.
TEST(HoldController, HeldSpaceIsOnePress) {
    World w;
    PlayerRig p(w);
    // The controller looks for its Holder on its own object, so it has to be added there; the next
    // test shows that it finds none on the root.
    p.holder->GetSceneObject()->AddComponent<HoldController>();
    MakeObject("Crate", {0, 0, 1.2f});
    BusLog bus(w.bus);
    auto& input = w.rt.Get<InputSystem>();
    w.Frames();
    input.InjectKey(KeyCode::Space, true);
    w.Seconds(3);
    EXPECT_EQ(bus.lines, std::vector<std::string>{"Get Crate"});
    input.InjectKey(KeyCode::Space, false);
    // The key has to be up for a frame, or the next press would not be a new down edge.
    w.Frames(1);
    input.InjectKey(KeyCode::Space, true);
    w.Seconds(2);
    EXPECT_EQ(bus.lines, (std::vector<std::string>{"Get Crate", "Lose Crate"}));
}

TEST(HoldController, TapActsAndAWinSwitchesItOff) {
    World w;
    PlayerRig p(w);
    // Even without a holder this controller listens for "OnWin", which is why the listener count
    // drops by two further down.
    EXPECT_EQ(p.root->AddComponent<HoldController>()->GetHolder(), nullptr);  // not on its object
    auto* own = SceneObject::Create("Tapper");
    // Kept inactive until the sensor and the volume are set, so that nothing on it starts up half
    // configured.
    own->SetActive(false);
    auto* holder = own->AddComponent<Holder>();
    holder->sensor = p.sensor;
    holder->targetGetter.fovCollider = p.fov;
    auto* controller = own->AddComponent<HoldController>();
    own->SetActive(true);
    ASSERT_EQ(controller->GetHolder(), holder);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    w.Frames();

    auto& input = w.rt.Get<InputSystem>();
    input.InjectPointer(PointerAction::Down, {10, 10});
    w.Frames(1);
    EXPECT_FALSE(holder->IsPickUpPending());  // a press is not a tap
    input.InjectPointer(PointerAction::Up, {10, 10});
    w.Frames(1);
    EXPECT_TRUE(holder->IsPickUpPending());
    // Completes the pick-up directly, so that the tap after the win would have something to put
    // down.
    holder->PerformHold(crate);

    const size_t listeners = w.bus->ListenerCount("OnWin");
    w.bus->InvokeEvent("OnWin");
    EXPECT_FALSE(controller->IsEnabled());
    EXPECT_EQ(w.bus->ListenerCount("OnWin"), listeners - 2);  // both controllers stopped
    input.InjectPointer(PointerAction::Down, {10, 10});
    w.Frames(1);
    input.InjectPointer(PointerAction::Up, {10, 10});
    w.Frames(1);
    EXPECT_FALSE(holder->IsPutDownPending());
    EXPECT_EQ(holder->HoldingObject(), crate);
}

TEST(Holder, SpringBonesRestWhileAnybodyForbidsSwinging) {
    World w;
    PlayerRig p(w);
    HoldableObject* crate = MakeObject("Crate", {0, 0, 1.5f});
    ASSERT_EQ(p.holder->CachedSpringChains().size(), 1u);
    EXPECT_EQ(p.holder->CachedSpringChains()[0].springChain.Get(), p.ponytail);
    EXPECT_FLOAT_EQ(p.holder->CachedSpringChains()[0].cachedSettings.m_Damping, 0.3f);
    w.Frames(1);
    EXPECT_TRUE(p.ponytail->IsEnabled());

    PickUpNow(p, crate);
    EXPECT_FALSE(p.ponytail->IsEnabled());
    // Only the address of this variable counts; it serves as the requester's identity.
    const int guard = 0;
    p.holder->IsCanSwing().Disallow(&guard);  // a guard's blow forbids too
    // The drop withdraws the holder's own request but not the guard's, so the chain stays off
    // until the last requester allows it again.
    p.holder->PerformRelease(false);
    EXPECT_FALSE(p.ponytail->IsEnabled());
    p.holder->IsCanSwing().Allow(&guard);
    EXPECT_TRUE(p.ponytail->IsEnabled());
}

TEST(SetPhysicsLayersMatrix, LayerTwoIgnoresItself) {
    World w;
    // The matrix is read through static calls, so it is checked beforehand: were the pair already
    // ignored, the check after adding the component would pass for nothing.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 2));
    SceneObject::Create("Matrix")->AddComponent<SetPhysicsLayersMatrix>();
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(2, 2));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 11));
}

// A space press shorter than a frame still picks up; a release that was a button's does not,
// nor does any tap while the game is paused.
TEST(HoldController, QuickKeyTapsCountButButtonReleasesAndPausesDoNot) {
    World w;
    PlayerRig p(w);
    p.holder->GetSceneObject()->AddComponent<HoldController>();
    MakeObject("Crate", {0, 0, 1.2f});
    Canvas* canvas = uitest::MakeCanvas(w.rt, 1080, 1920);
    uitest::MakeRect("Button", uitest::T(canvas), {200, 200})
        ->GetSceneObject()
        ->AddComponent<Image>()
        ->GetSceneObject()
        ->AddComponent<Button>();
    auto& input = w.rt.Get<InputSystem>();
    w.Frames();

    input.InjectPointer(PointerAction::Down, {540, 960});
    input.InjectPointer(PointerAction::Up, {540, 960});
    w.Frames(1);
    EXPECT_FALSE(p.holder->IsPickUpPending()) << "a click on the button";

    const int pauser = 0;
    w.rt.GetPause().Pause(&pauser);
    // This point is 860 above or below the button click, well clear of the button's 200 by 200
    // area, so the pause alone keeps the tap from counting.
    input.InjectPointer(PointerAction::Down, {540, 100});
    input.InjectPointer(PointerAction::Up, {540, 100});
    w.Frames(1);
    EXPECT_FALSE(p.holder->IsPickUpPending()) << "a tap while paused";
    w.rt.GetPause().Unpause(&pauser);

    // Both edges arrive before the frame runs, so a controller that asked only whether the key is
    // down now would miss the press.
    input.InjectKey(KeyCode::Space, true);
    input.InjectKey(KeyCode::Space, false);
    w.Frames(1);
    EXPECT_TRUE(p.holder->IsPickUpPending()) << "a space tap inside one frame";
}

namespace {

// The player rig steered by a joystick mover: one frame of the keyboard's "Horizontal" at
// `x`, "Vertical" at `z`, then the facing put back to +Z, as a quick diagonal drag leaves a
// character that has not turned yet.
void SteerOnce(World& w, PlayerRig& p, float x, float z) {
    // The mover and its stick are added on the first call and kept, so a test can steer several
    // times.
    if (!p.root->GetComponent<JoystickMover>()) {
        Canvas* canvas = uitest::MakeCanvas(w.rt, 1080, 1920);
        // Needed although only axes are injected: without a joystick the mover ignores the
        // keyboard too.
        p.root->AddComponent<JoystickMover>()->joystick =
            uitest::MakeRect("Stick", uitest::T(canvas), {1080, 1920})
                ->GetSceneObject()
                ->AddComponent<Joystick>();
    }
    auto& input = w.rt.Get<InputSystem>();
    input.InjectAxis("Horizontal", x);
    input.InjectAxis("Vertical", z);
    w.Frames(1);
    // Injected axes keep their value until changed, so they are zeroed and given a frame to take
    // effect before the player is put back.
    input.InjectAxis("Horizontal", 0);
    input.InjectAxis("Vertical", 0);
    w.Frames(1);
    // The position is reset as well, so the distances set up by the test still hold; the last
    // frame lets the target be chosen again from there.
    p.root->GetTransform()->SetPositionAndRotation({0, 0, 0}, math::Identity());
    w.Frames(1);
}

}  // namespace

// After a move to the right the object beside the player, the way it went, is the target,
// though the (lagging) facing and the forward ray point at one further ahead; without a move
// to aim by, the ray's object is taken as before.
TEST(Holder, TheWayThePlayerLastWentChoosesAmongWhatIsInReach) {
    World w;
    PlayerRig p(w);
    HoldableObject* ahead = MakeObject("Ahead", {0, 0, 1.6f});
    HoldableObject* beside = MakeObject("Beside", {0.9f, 0, 0.5f});
    w.Frames();
    EXPECT_EQ(p.holder->GetTarget(), ahead) << "no move yet: the forward ray";
    // Moving along +X, Beside lies about 29 degrees off the way and Ahead 90.
    SteerOnce(w, p, 1, 0);
    EXPECT_EQ(p.holder->GetTarget(), beside);
    // Moving along +Z, Ahead is right on the way and Beside about 61 degrees off it, so Ahead wins
    // at 1.6 against about 1.03.
    SteerOnce(w, p, 0, 1);
    EXPECT_EQ(p.holder->GetTarget(), ahead) << "the way it went, though further";
}

// A tap takes what the highlight outlines when it is still within reach, even where the
// choice of this frame would differ; an outlined object out of reach is not taken.
TEST(HoldController, ATapTakesWhatTheHighlightShows) {
    World w;
    PlayerRig p(w);
    auto* hands = p.holder->GetSceneObject();
    hands->AddComponent<HoldController>();
    auto* highlight = hands->AddComponent<ObjectsSelector>();
    highlight->seeHoldableObject = p.holder;
    highlight->Awake();
    HoldableObject* ahead = MakeObject("Ahead", {0, 0, 1.6f});
    HoldableObject* beside = MakeObject("Beside", {0.9f, 0, 0.5f});
    HoldableObject* far = MakeObject("Far", {0, 0, 9});
    BusLog bus(w.bus);
    auto& input = w.rt.Get<InputSystem>();
    w.Frames();
    ASSERT_EQ(highlight->NowSeeHoldable(), ahead);

    // Far at z = 9 cannot be taken, so the tap falls back to the holder's own choice, Ahead.
    highlight->SetNowSeeHoldable(far);  // outlined, but out of reach
    input.InjectKey(KeyCode::Space, true);
    input.InjectKey(KeyCode::Space, false);
    w.Seconds(1.5f);
    ASSERT_EQ(p.holder->HoldingObject(), ahead);
    p.holder->PerformRelease(true);
    // Back in its old place, Ahead would again be the holder's own choice, so taking Beside next
    // can only come from the highlight.
    ahead->GetTransform()->SetPosition({0, 0, 1.6f});
    w.Frames();

    highlight->SetNowSeeHoldable(beside);
    input.InjectKey(KeyCode::Space, true);
    input.InjectKey(KeyCode::Space, false);
    w.Seconds(1.5f);
    EXPECT_EQ(p.holder->HoldingObject(), beside);
}
