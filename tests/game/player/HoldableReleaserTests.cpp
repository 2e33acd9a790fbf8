/*
 * Checks where a carried object ends up when it is put down near places that can take it. Drop
 * runs one whole carry in a fresh world and returns what happened, and the table test and the hit
 * test judge that result. The remaining tests drive the same rig step by step. A pick-up is Hold
 * followed by the "Get" event, a put-down is Release followed by "Put", and the tests fire both
 * events by hand instead of waiting for an animation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HoldRig.h"

using namespace holdtest;

namespace {

struct PlaceSetup {
    Vector3 position;
    bool sameType;
};

// Carries a crate, puts it down in front of the character and reports where it went.
struct DropResult {
    HoldableObject* installedAt = nullptr;  // the place that took it, or none
    bool kinematicWhenLost = false;         // as the mission bookkeeping sees it
    int lostEvents = 0;
    float restingY = 0;
};

// The world lives only for this call, so callers compare the returned pointers and never follow
// them. With typed false the crate and the places marked sameType all get a null type. made may be
// null.
DropResult Drop(const std::vector<PlaceSetup>& places, bool typed,
                std::vector<HoldableObject*>* made, bool byHit = false) {
    World w;
    PlayerRig p(w, true);
    auto crateType = typed ? std::make_shared<HoldableObjectType>() : nullptr;
    auto otherType = std::make_shared<HoldableObjectType>();
    std::vector<HoldableObject*> placed;
    int n = 0;
    // Places are built in the order given, so an index into places is also an index into placed.
    for (const PlaceSetup& s : places)
        placed.push_back(MakeObject("Place" + std::to_string(n++), s.position,
                                    {s.sameType ? crateType : otherType, true}));
    HoldableObject* crate = MakeObject("Crate", {6, 0, 6}, {crateType});
    DropResult r;
    // The flag is read inside the event, because the question is whether the crate was already
    // fixed in place when its loss was announced.
    w.bus->AddListener<HolderObjectPair>(
        "OnLoseObject", std::function<void(HolderObjectPair)>([&](HolderObjectPair pair) {
            ++r.lostEvents;
            r.kinematicWhenLost = pair.object->GetRigidbody()->isKinematic;
        }));
    w.Frames();
    p.holder->Hold(crate);
    p.receiver->InvokeEvent("Get");
    EXPECT_EQ(p.releaser->GetHolder(), p.holder);
    // A hit ends the carry by itself, while a normal put-down needs the "Put" event after Release.
    if (byHit) {
        p.character->Hit();
    } else {
        p.holder->Release(false);
        p.receiver->InvokeEvent("Put");
    }
    for (HoldableObject* place : placed)
        if (place->InstalledObject() == crate) r.installedAt = place;
    w.Seconds(1.5f);
    r.restingY = crate->GetTransform()->Position().y;
    // A place that took the crate is hidden, and the crate stands exactly where the place is.
    if (r.installedAt) {
        EXPECT_FALSE(r.installedAt->GetSceneObject()->ActiveSelf());
        EXPECT_EQ(crate->GetTransform()->Position(), r.installedAt->GetTransform()->Position());
    }
    if (made) *made = placed;
    return r;
}

}  // namespace

TEST(HoldableReleaserMission, InstallsOnlyAtAMatchingPlaceInItsVolume) {
    struct Case {
        const char* name;
        std::vector<PlaceSetup> places;
        bool typed;
        int expectedPlace;  // index into places, -1: the crate just falls
    };
    // In the ray row the nearer place is about 1.28 away, the root of 1 + 0.64, and the other is
    // 2.5 away but straight ahead, so index 1 is expected. The last row passes typed false, which
    // makes both types null, and two nulls count as equal.
    const std::vector<Case> cases = {
        {"no place", {}, true, -1},
        {"matching place out of reach", {{{0, 0, 5}, true}}, true, -1},
        {"place of another type", {{{0, 0, 1.5f}, false}}, true, -1},
        {"matching place", {{{0, 0, 1.5f}, true}}, true, 0},
        {"other type ignored beside a match", {{{0, 0, 1}, false}, {{1, 0, 2}, true}}, true, 1},
        {"the ray's match beats a nearer one",
         {{{1, 0, 0.8f}, true}, {{0, 0, 2.5f}, true}},
         true,
         1},
        {"two unset types match", {{{0, 0, 1.5f}, true}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HoldableObject*> places;
        DropResult r = Drop(c.places, c.typed, &places);
        EXPECT_EQ(r.lostEvents, 1);
        if (c.expectedPlace < 0) {
            EXPECT_EQ(r.installedAt, nullptr);
            EXPECT_FALSE(r.kinematicWhenLost);
            EXPECT_NEAR(r.restingY, 0.25f, 0.05f);  // fell to the floor
        } else {
            EXPECT_EQ(r.installedAt, places[c.expectedPlace]);
            EXPECT_TRUE(r.kinematicWhenLost);  // installed before "OnLoseObject"
            // The places stand at height 0, so an installed crate rests there and not at the 0.25
            // of a fallen one.
            EXPECT_FLOAT_EQ(r.restingY, 0);
        }
    }
}

// Uses the same setup as the "matching place" row, so only the hit can account for the crate not
// being installed.
TEST(HoldableReleaserMission, DropByAHitIsNeverInstalled) {
    DropResult r = Drop({{{0, 0, 1.5f}, true}}, true, nullptr, true);
    EXPECT_EQ(r.installedAt, nullptr);
    EXPECT_EQ(r.lostEvents, 1);
    EXPECT_FALSE(r.kinematicWhenLost);
}

TEST(HoldableReleaserMission, TargetIsThePlaceForWhatIsCarried) {
    World w;
    PlayerRig p(w, true);
    auto type = std::make_shared<HoldableObjectType>();
    HoldableObject* place = MakeObject("Place", {0, 0, 1.5f}, {type, true});
    HoldableObject* crate = MakeObject("Crate", {6, 0, 6}, {type});
    HoldableObject* stranger = MakeObject("Stranger", {7, 0, 7});
    w.Frames();
    EXPECT_EQ(p.releaser->GetTarget(), nullptr);  // nothing carried
    p.holder->Hold(crate);
    p.receiver->InvokeEvent("Get");
    EXPECT_EQ(p.releaser->GetTarget(), place);
    p.holder->PerformRelease(true);
    p.holder->Hold(stranger);
    p.receiver->InvokeEvent("Get");
    EXPECT_EQ(p.releaser->GetTarget(), nullptr);  // no place for its kind
}

TEST(HoldableReleaser, PlainReleaserOnlyListens) {
    World w;
    PlayerRig p(w);
    auto* releaser = p.root->AddComponent<HoldableReleaser>();
    EXPECT_EQ(releaser->GetHolder(), p.holder);
    auto type = std::make_shared<HoldableObjectType>();
    HoldableObject* place = MakeObject("Place", {0, 0, 1.5f}, {type, true});
    HoldableObject* crate = MakeObject("Crate", {6, 0, 6}, {type});
    w.Frames();
    p.holder->Hold(crate);
    p.receiver->InvokeEvent("Get");
    p.holder->PerformRelease(false);
    EXPECT_FALSE(place->IsInstalled());
    EXPECT_FALSE(crate->GetRigidbody()->isKinematic);
    // Gone with its object, it leaves the holder's list.
    Destroy(releaser);
    // A frame runs before the next carry, whose release would reach the destroyed releaser if the
    // holder still listed it.
    w.Frames(1);
    p.holder->Hold(crate);
    p.receiver->InvokeEvent("Get");
    p.holder->PerformRelease(false);
    EXPECT_FALSE(crate->IsHolding());
}

TEST(HoldableReleaserMission, FilledPlaceTakesNoSecondObject) {
    World w;
    PlayerRig p(w, true);
    auto type = std::make_shared<HoldableObjectType>();
    HoldableObject* place = MakeObject("Place", {0, 0, 1.5f}, {type, true});
    HoldableObject* first = MakeObject("First", {6, 0, 6}, {type});
    HoldableObject* second = MakeObject("Second", {7, 0, 7}, {type});
    w.Frames();
    for (HoldableObject* crate : {first, second}) {
        p.holder->Hold(crate);
        p.receiver->InvokeEvent("Get");
        p.holder->Release(false);
        p.receiver->InvokeEvent("Put");
        w.Frames();
    }
    EXPECT_EQ(place->InstalledObject(), first);
    EXPECT_TRUE(first->GetRigidbody()->isKinematic);
    EXPECT_FALSE(second->GetRigidbody()->isKinematic);

    // Taking the first away re-opens the place for the second.
    p.holder->Hold(first);
    p.receiver->InvokeEvent("Get");
    EXPECT_FALSE(place->IsInstalled());
    // Released with true, the first crate does not go back into the place. The last check depends
    // on that, as a filled place would not be offered as a target.
    p.holder->PerformRelease(true);
    w.Frames();
    p.holder->Hold(second);
    p.receiver->InvokeEvent("Get");
    w.Frames();
    EXPECT_EQ(p.releaser->GetTarget(), place);
}
