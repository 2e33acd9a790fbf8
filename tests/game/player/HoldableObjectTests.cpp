/*
 * Takes holdable objects through their life: Init prepares them, Hold and Release switch their
 * physics, and SetInstalledObject puts one into a place. Places and carried objects are the same
 * class, told apart by the mission flag. Each test starts with a World, whose scene receives the
 * objects and whose event bus announces installations. Recorder writes object and bus events into
 * one log, so their order can be compared as a list.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "HoldRig.h"
#include "engine/core/Log.h"

using namespace holdtest;

namespace {

// Records the events of one object or place, in the order they happen.
struct Recorder {
    std::vector<std::string> log;
    // The listeners copy the label but point back to this Recorder, which must therefore outlive
    // the last event. Their place among other listeners depends on when Watch is called.
    void Watch(HoldableObject* h, const std::string& who) {
        h->onInstallObject.AddListener([this, who] { log.push_back(who + ".onInstallObject"); });
        h->onRemoveObject.AddListener([this, who] { log.push_back(who + ".onRemoveObject"); });
        h->onWasInstalled.AddListener([this, who] { log.push_back(who + ".onWasInstalled"); });
        h->onHold.AddListener([this, who] { log.push_back(who + ".onHold"); });
        h->onRelease.AddListener([this, who] { log.push_back(who + ".onRelease"); });
    }
    void WatchBus(EventManager* bus) {
        bus->AddListener<HoldableObject*>(
            "OnWasInstalled", std::function<void(HoldableObject*)>([this](HoldableObject* o) {
                log.push_back("bus.OnWasInstalled(" + o->GetSceneObject()->GetName() + ")");
            }));
    }
};

}  // namespace

TEST(HoldableObject, InitLowersDetachesAndCollectsTheObject) {
    World w;
    auto* level = SceneObject::Create("Level");
    auto* o = SceneObject::Create("Crate", level->GetTransform());
    o->GetTransform()->SetPosition({2, 1.5f, 3});
    o->GetTransform()->SetRotation(math::Euler(0, 30, 0));
    auto* body = o->AddComponent<Rigidbody>();
    auto* ownBox = o->AddComponent<BoxCollider>();
    auto* part = SceneObject::Create("Handle", o->GetTransform());
    auto* partBox = part->AddComponent<BoxCollider>();
    part->AddComponent<MeshRenderer>();
    part->AddComponent<NavMeshCut>();
    auto* hidden = SceneObject::Create("Hidden", o->GetTransform());
    hidden->AddComponent<BoxCollider>();
    // Switched off before Init, which looks for the parts.
    hidden->SetActive(false);
    auto* h = o->AddComponent<HoldableObject>();
    // Init takes the pointer by reference, and the variable must come back null even when it named
    // the object itself.
    HoldableObject* clone = h;
    h->Init(clone);

    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(o->GetTransform()->Parent(), nullptr);
    EXPECT_FLOAT_EQ(o->GetTransform()->Position().y, 0);
    EXPECT_FLOAT_EQ(o->GetTransform()->Position().x, 2);
    // The start pose is recorded after the lowering, so its height is 0 and not the 1.5 set above.
    EXPECT_EQ(h->StartTRSData().position, (Vector3{2, 0, 3}));
    EXPECT_NEAR(glm::dot(h->StartTRSData().rotation, math::Euler(0, 30, 0)), 1, 1e-5);
    EXPECT_EQ(h->GetRigidbody(), body);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_TRUE(body->freezeRotationX && body->freezeRotationY && body->freezeRotationZ);
    ASSERT_EQ(h->Colliders().size(), 2u);  // the switched-off part is not collected
    // The object's own collider comes first, then those of its children.
    EXPECT_EQ(h->Colliders()[0].Get(), ownBox);
    EXPECT_EQ(h->Colliders()[1].Get(), partBox);
    EXPECT_EQ(h->Renderers().size(), 1u);
    EXPECT_EQ(h->NavMeshCuts().size(), 1u);
    EXPECT_EQ(o->Tag(), "Holding");
    // Tag and layer reach the children too, not just the object that carries the component.
    EXPECT_EQ(part->Tag(), "Holding");
    EXPECT_EQ(o->Layer(), 11);
    EXPECT_EQ(part->Layer(), 11);
    EXPECT_FALSE(h->IsMission());

    // The object outlives its level.
    Destroy(level);
    w.Frames(1);
    EXPECT_FALSE(o->IsDestroyed());
}

TEST(HoldableObject, InitOfMissionPlaces) {
    struct Case {
        bool installedOnStart;
        bool staysMission;
        int layer;
    };
    // A place normally stays a mission on layer 13. One marked as installed on start becomes an
    // ordinary object on layer 11 during Init.
    for (Case c : {Case{false, true, 13}, Case{true, false, 11}}) {
        SCOPED_TRACE(c.installedOnStart);
        World w;
        auto* o = SceneObject::Create("Place");
        o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>();
        auto* h = o->AddComponent<HoldableObject>();
        h->SetIsMission(true);
        h->installedOnStart = c.installedOnStart;
        int removed = 0;
        // Added before Init because the event is raised inside it, once in both cases, although
        // nothing was installed.
        h->onRemoveObject.AddListener([&] { ++removed; });
        HoldableObject* clone = nullptr;
        h->Init(clone);
        EXPECT_EQ(h->IsMission(), c.staysMission);
        EXPECT_EQ(o->Layer(), c.layer);
        EXPECT_TRUE(o->ActiveSelf());
        EXPECT_EQ(removed, 1);
        EXPECT_FALSE(h->IsInstalled());
    }
}

TEST(HoldableObject, HoldAndReleaseSwitchPhysicsAndCuts) {
    World w;
    HoldableObject* h = MakeObject("Crate", {0, 0, 5});
    Recorder r;
    r.Watch(h, "crate");
    auto* cut = h->NavMeshCuts()[0].Get();
    auto* carrier = SceneObject::Create("Carrier");
    carrier->GetTransform()->SetPosition({0, 2, 5});

    h->Hold();
    h->Hold();  // a second hold changes and raises nothing
    EXPECT_TRUE(h->IsHolding());
    EXPECT_TRUE(h->GetRigidbody()->isKinematic);
    EXPECT_TRUE(h->Colliders()[0]->isTrigger);
    EXPECT_FALSE(cut->IsEnabled());
    // Passing false keeps the local pose, so a local height of 0 under a carrier at 2 becomes a
    // world height of 2. Release has to detach the crate without losing that.
    h->GetTransform()->SetParent(carrier->GetTransform(), false);

    // Planted while the crate is held: Release must clear it, or the crate would fly off once it
    // is dynamic.
    h->GetRigidbody()->velocity = {3, 0, 0};
    h->Release();
    h->Release();
    EXPECT_FALSE(h->IsHolding());
    EXPECT_EQ(h->GetTransform()->Parent(), nullptr);
    EXPECT_FLOAT_EQ(h->GetTransform()->Position().y, 2);
    EXPECT_FALSE(h->GetRigidbody()->isKinematic);
    EXPECT_EQ(h->GetRigidbody()->velocity, (Vector3{0, 0, 0}));
    EXPECT_FALSE(h->Colliders()[0]->isTrigger);
    EXPECT_TRUE(cut->IsEnabled());
    EXPECT_EQ(r.log, (std::vector<std::string>{"crate.onHold", "crate.onRelease"}));

    // Dynamic again: it falls to the floor.
    w.Seconds(1.5f);
    // The floor's top is at 0 and the box is 0.5 high, so its centre comes to rest at 0.25.
    EXPECT_NEAR(h->GetTransform()->Position().y, 0.25f, 0.05f);
}

TEST(HoldableObject, InstallingRaisesEventsInOrderAndPicksUpReopen) {
    World w;
    auto type = std::make_shared<HoldableObjectType>();
    HoldableObject* place = MakeObject("Place", {4, 0, 4}, {type, true});
    place->GetTransform()->SetRotation(math::Euler(0, 90, 0));
    HoldableObject* crate = MakeObject("Crate", {0, 0, 0}, {type});
    // Init leaves the body kinematic. Holding and releasing makes it dynamic, so the kinematic
    // check after installing proves something.
    crate->Hold();
    crate->Release();
    Recorder r;
    // Watching before the installation puts the recorder's onHold listener ahead of the one the
    // place adds to the crate.
    r.Watch(place, "place");
    r.Watch(crate, "crate");
    r.WatchBus(w.bus);

    place->SetInstalledObject(crate);
    EXPECT_EQ(r.log, (std::vector<std::string>{"crate.onWasInstalled", "bus.OnWasInstalled(Crate)",
                                               "place.onInstallObject"}));
    EXPECT_EQ(place->InstalledObject(), crate);
    // A filled place is switched off, and the crate stands in its position and rotation instead.
    EXPECT_FALSE(place->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(crate->GetTransform()->Position(), (Vector3{4, 0, 4}));
    EXPECT_NEAR(glm::dot(crate->GetTransform()->Rotation(), math::Euler(0, 90, 0)), 1, 1e-5);
    EXPECT_TRUE(crate->GetRigidbody()->isKinematic);

    // Picking the object up again empties its place before anything else hears of it.
    r.log.clear();
    // Added after the installation, so it runs behind the place's listener and shows that the
    // place is already empty by then.
    crate->onHold.AddListener([&] { r.log.push_back("crate.onHold (later listener)"); });
    crate->Hold();
    EXPECT_EQ(r.log, (std::vector<std::string>{"crate.onHold", "place.onRemoveObject",
                                               "crate.onHold (later listener)"}));
    EXPECT_TRUE(place->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(place->IsInstalled());

    // The place stopped listening: the next pick-up of the object leaves it alone.
    crate->Release();
    r.log.clear();
    crate->Hold();
    EXPECT_EQ(r.log, (std::vector<std::string>{"crate.onHold", "crate.onHold (later listener)"}));
}

TEST(HoldableObject, ReplacingTheInstalledObjectUnhooksTheFirst) {
    World w;
    HoldableObject* place = MakeObject("Place", {4, 0, 4}, {nullptr, true});
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {1, 0, 0});
    int removed = 0;
    place->onRemoveObject.AddListener([&] { ++removed; });
    place->SetInstalledObject(a);
    // Installing b must drop the listener on a. Otherwise picking up a would empty a place that b
    // now fills. The exchange itself raises no onRemoveObject.
    place->SetInstalledObject(b);
    a->Hold();
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(place->InstalledObject(), b);
    b->Hold();
    EXPECT_EQ(removed, 1);
}

TEST(HoldableObject, ReturnToStartPosRestoresThePoseAndCountsAsInstalled) {
    World w;
    // Init lowers it to height 0, so the pose to return to is (1, 0, 3).
    HoldableObject* h = MakeObject("Crate", {1, 2, 3});
    Recorder r;
    r.Watch(h, "crate");
    r.WatchBus(w.bus);
    // Makes the body dynamic first, so that its return to kinematic can be seen.
    h->Hold();
    h->Release();
    h->GetTransform()->SetPosition({7, 1, 7});
    h->GetTransform()->SetRotation(math::Euler(0, 45, 0));
    r.log.clear();

    h->ReturnToStartPos();
    EXPECT_EQ(h->GetTransform()->Position(), (Vector3{1, 0, 3}));
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(h->GetTransform()->Rotation(), Quaternion{1, 0, 0, 0})), 1, 1e-5);
    EXPECT_TRUE(h->GetRigidbody()->isKinematic);
    EXPECT_FALSE(h->Colliders()[0]->isTrigger);
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"crate.onWasInstalled", "bus.OnWasInstalled(Crate)"}));
}

TEST(HoldableObject, OutlineSwitchesTintsAndResetsToWhite) {
    World w;
    HoldableObject* h = MakeObject("Crate", {0, 0, 0});
    auto* outline = h->outlineRegisters[0].Get();
    const Color red{1, 0, 0, 1};
    h->SetOutlineActive(true, red);
    EXPECT_TRUE(outline->IsEnabled());
    EXPECT_EQ(outline->outlineColor, red);
    // Switching off without a colour also resets the tint, so the red does not linger for the next
    // time the outline is shown.
    h->SetOutlineActive(false);
    EXPECT_FALSE(outline->IsEnabled());
    EXPECT_EQ(outline->outlineColor, Color::White());
}

TEST(HoldableObject, SavedPoseRoundTrip) {
    World w;
    HoldableObject* h = MakeObject("Crate", {0, 0, 0});
    auto* parent = SceneObject::Create("Parent");
    // Away from the origin, so that saving the world pose instead of the local one would be
    // noticed.
    parent->GetTransform()->SetPosition({5, 5, 5});
    h->GetTransform()->SetParent(parent->GetTransform(), false);
    h->GetTransform()->SetLocalPosition({0.5f, 0, 0});
    h->GetTransform()->SetLocalRotation(math::Euler(10, 0, 0));
    h->SaveTRSData();
    EXPECT_TRUE(h->useSavedTRSData);
    // Overwrites the pose, so the values checked below can come only from the saved data.
    h->GetTransform()->SetLocalPosition({9, 9, 9});
    h->GetTransform()->SetLocalRotation({1, 0, 0, 0});
    h->SetSavedTRSData();
    EXPECT_EQ(h->GetTransform()->LocalPosition(), (Vector3{0.5f, 0, 0}));
    EXPECT_NEAR(glm::dot(h->GetTransform()->LocalRotation(), math::Euler(10, 0, 0)), 1, 1e-5);
}

TEST(HoldableObject, InitWithoutBodyReportsTheObject) {
    World w;
    LogCapture log;
    auto* o = SceneObject::Create("Bare");
    o->AddComponent<BoxCollider>();
    auto* h = o->AddComponent<HoldableObject>();
    HoldableObject* clone = nullptr;
    h->Init(clone);
    EXPECT_EQ(log.Count("HoldableObject on 'Bare': no Rigidbody"), 1);
    // With no body to switch, both calls still have to return normally and leave the object not
    // held.
    h->Hold();
    h->Release();
    EXPECT_FALSE(h->IsHolding());
}
