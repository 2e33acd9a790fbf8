#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/sensor/FOVCollider.h"
#include "engine/sensor/TriggerSensor.h"

using namespace engine;

namespace {

void Steps(Runtime& rt, int frames = 3) {
    for (int i = 0; i < frames; ++i) rt.Step(1 / 60.f);
}

// Builds a sphere of radius 0.25 with a kinematic body, so it stays where a test puts it instead
// of falling. Its extent counts: a thing at x = 1 fills 0.75 to 1.25.
SceneObject* MakeThing(const std::string& name, Vector3 position, int layer = 0) {
    auto* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->SetLayer(layer);
    o->AddComponent<SphereCollider>()->radius = 0.25f;
    o->AddComponent<Rigidbody>()->isKinematic = true;
    return o;
}

std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> out;
    for (auto* o : objects) out.push_back(o->GetName());
    return out;
}

// A sensor with a box trigger of 4 x 2 x 4 around the origin, recording its reports.
struct SensorRig {
    SceneObject* object = SceneObject::Create("Sensor");
    TriggerSensor* sensor = nullptr;
    std::vector<std::string> reports;
    SensorRig() {
        auto* box = object->AddComponent<BoxCollider>();
        // Reaches from -2 to 2 in x and z and from -1 to 1 in y, so a thing at x = 5 is well
        // outside.
        box->size = {4, 2, 4};
        box->isTrigger = true;
        sensor = object->AddComponent<TriggerSensor>();
        // The callbacks hold this, so a rig must stay where it was built; a moved or copied one
        // would leave them writing to the old address.
        sensor->onDetected.Add([this](SceneObject* o) { reports.push_back("+" + o->GetName()); });
        sensor->onLostDetection.Add(
            [this](SceneObject* o) { reports.push_back("-" + o->GetName()); });
    }
    // The runtime outlives the rig in every test: the sensor reports its losses when the scene
    // is torn down, and must not write into a rig that is gone.
    ~SensorRig() {
        if (engine::Ref<TriggerSensor> alive{sensor}) {
            alive->onDetected.Clear();
            alive->onLostDetection.Clear();
        }
    }
};

}  // namespace

TEST(TriggerSensor, ListsDetectionsInOrderAndReportsLosses) {
    Runtime rt;
    SensorRig rig;
    auto* a = MakeThing("A", {5, 0, 0});
    auto* b = MakeThing("B", {0, 0, 1});
    auto* c = MakeThing("C", {5, 0, 5});
    Steps(rt);
    EXPECT_EQ(Names(rig.sensor->GetDetected()), std::vector<std::string>{"B"});
    a->GetTransform()->SetPosition({1, 0, 0});
    Steps(rt);
    // C moves in after A has been stepped in, so the list follows the order of entry, B, A, C, and
    // not the order of creation.
    c->GetTransform()->SetPosition({-1, 0, -1});
    Steps(rt);
    EXPECT_EQ(Names(rig.sensor->GetDetected()), (std::vector<std::string>{"B", "A", "C"}));

    a->SetActive(false);  // switched off: lost at once
    EXPECT_EQ(Names(rig.sensor->GetDetected()), (std::vector<std::string>{"B", "C"}));
    b->GetTransform()->SetPosition({9, 0, 0});  // walked out
    Steps(rt);
    Destroy(c);
    Steps(rt);
    EXPECT_TRUE(rig.sensor->GetDetected().empty());
    a->SetActive(true);
    Steps(rt);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+B", "+A", "+C", "-A", "-B", "-C", "+A"}));
}

TEST(TriggerSensor, AnObjectWithSeveralCollidersCountsOnce) {
    Runtime rt;
    SensorRig rig;
    auto* thing = MakeThing("Thing", {0, 0, 0});
    auto* part = SceneObject::Create("Part");
    part->GetTransform()->SetParent(thing->GetTransform());
    // The sphere and this box give Thing two colliders in the volume; Part has none and adds no
    // report.
    thing->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    Steps(rt);
    EXPECT_EQ(rig.reports, std::vector<std::string>{"+Thing"});
    thing->GetComponent<BoxCollider>()->SetEnabled(false);  // one of two gone: still detected
    Steps(rt);
    EXPECT_EQ(rig.reports, std::vector<std::string>{"+Thing"});
    thing->GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Thing", "-Thing"}));
}

TEST(TriggerSensor, FiltersLayersAndOptionallyItsOwnHierarchy) {
    Runtime rt;
    SensorRig rig;
    // A bit mask: layer 11 is 1 << 11 = 2048, while layer 5 is 32 and shares no bit with it.
    rig.sensor->detectsOnLayers = 1 << 11;
    rig.sensor->ignoreOwnHierarchy = true;
    MakeThing("Wrong layer", {0, 0, 0}, 5);
    MakeThing("Right layer", {1, 0, 0}, 11);
    auto* own = MakeThing("Own", {0, 0, 1}, 11);
    auto* carrier = SceneObject::Create("Carrier");
    rig.object->GetTransform()->SetParent(carrier->GetTransform());
    // Own and the sensor are siblings under Carrier, so the sensor's own hierarchy reaches up
    // through the shared parent, not only down to its children.
    own->GetTransform()->SetParent(carrier->GetTransform());
    Steps(rt);
    EXPECT_EQ(Names(rig.sensor->GetDetected()), std::vector<std::string>{"Right layer"});
    rig.sensor->ignoreOwnHierarchy = false;
    rig.sensor->SetEnabled(false);  // switched off: everything lost, then found again
    rig.sensor->SetEnabled(true);
    // No step lies between: Own was already in the volume and is picked up as soon as the sensor
    // comes back on.
    EXPECT_EQ(Names(rig.sensor->GetDetected()), (std::vector<std::string>{"Right layer", "Own"}));
    EXPECT_EQ(rig.reports,
              (std::vector<std::string>{"+Right layer", "-Right layer", "+Right layer", "+Own"}));
}

namespace {
// Notes the trigger hooks it gets, listening to the layers it is given.
class LayerListener : public Behaviour {
public:
    std::uint32_t layers = ~0u;
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider* other) override {
        heard.push_back("+" + other->GetSceneObject()->GetName());
    }
    void OnTriggerExit(Collider* other) override {
        heard.push_back("-" + other->GetSceneObject()->GetName());
    }
    std::uint32_t TriggerLayers() const override { return layers; }
};
}  // namespace

// A trigger is followed against another collider only while a hook on one side listens to the
// other's layer: the sensor still detects what its layers take, whatever else is near, and a
// hook on the other side (or on a rigid body's object) still hears the sensor's volume.
TEST(TriggerSensor, PairsAreFollowedWhileAHookOnEitherSideListens) {
    Runtime rt;
    SensorRig rig;  // on layer 0
    rig.sensor->detectsOnLayers = 1 << 11;
    SceneObject* wanted = MakeThing("Wanted", {1, 0, 0}, 11);
    SceneObject* deaf = MakeThing("Deaf", {-1, 0, 0}, 9);
    SceneObject* hearing = MakeThing("Hearing", {0, 0, 1}, 9);
    auto* all = hearing->AddComponent<LayerListener>();
    SceneObject* elsewhere = MakeThing("Elsewhere", {0, 0, -1}, 9);
    auto* otherLayer = elsewhere->AddComponent<LayerListener>();
    otherLayer->layers = 1 << 3;  // not the sensor's layer
    // A collider whose body's object listens.
    SceneObject* carrier = SceneObject::Create("Carrier");
    carrier->GetTransform()->SetPosition({1, 0, 1});
    carrier->AddComponent<Rigidbody>()->isKinematic = true;
    auto* byBody = carrier->AddComponent<LayerListener>();
    SceneObject* part = SceneObject::Create("Part");
    part->SetLayer(9);
    part->AddComponent<SphereCollider>()->radius = 0.25f;
    part->GetTransform()->SetParent(carrier->GetTransform(), false);
    Steps(rt);
    PhysicsWorld& world = rt.Get<PhysicsWorld>();
    Collider* box = rig.object->GetComponent<BoxCollider>();
    EXPECT_EQ(Names(rig.sensor->GetDetected()), std::vector<std::string>{"Wanted"});
    EXPECT_TRUE(world.IsTouching(box, wanted->GetComponent<Collider>()));
    EXPECT_FALSE(world.IsTouching(box, deaf->GetComponent<Collider>()));
    EXPECT_FALSE(world.IsTouching(box, elsewhere->GetComponent<Collider>()));
    EXPECT_EQ(all->heard, std::vector<std::string>{"+Sensor"});
    EXPECT_TRUE(otherLayer->heard.empty());
    EXPECT_EQ(byBody->heard, std::vector<std::string>{"+Sensor"});

    // A listener on the sensor's own object hears everything inside; the sensor still takes
    // only its layers.
    auto* own = rig.object->AddComponent<LayerListener>();
    Steps(rt);
    EXPECT_TRUE(world.IsTouching(box, deaf->GetComponent<Collider>()));
    EXPECT_EQ(own->heard, (std::vector<std::string>{"+Deaf", "+Elsewhere"}));  // new pairs
    EXPECT_EQ(Names(rig.sensor->GetDetected()), std::vector<std::string>{"Wanted"});

    // Leaving and coming back is still seen.
    own->SetEnabled(false);
    own->layers = 0;
    wanted->GetTransform()->SetPosition({9, 0, 0});
    hearing->GetTransform()->SetPosition({0, 0, 9});
    Steps(rt);
    EXPECT_TRUE(rig.sensor->GetDetected().empty());
    EXPECT_EQ(all->heard, (std::vector<std::string>{"+Sensor", "-Sensor"}));
    wanted->GetTransform()->SetPosition({1, 0, 0});
    Steps(rt);
    EXPECT_EQ(Names(rig.sensor->GetDetected()), std::vector<std::string>{"Wanted"});
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Wanted", "-Wanted", "+Wanted"}));
}

// A carried sensor that listens to some layers only finds its pairs apart from the other
// moving objects: what comes into being inside it, what it is moved onto (moving or standing),
// what is destroyed inside it and a layer it begins to listen to later are all heard, and
// Bullet's own casts still see its volume.
TEST(TriggerSensor, ASensorListeningToSomeLayersMissesNoEnterOrExit) {
    Runtime rt;
    SensorRig rig;
    rig.sensor->detectsOnLayers = 1 << 11;
    rig.object->AddComponent<Rigidbody>()->isKinematic = true;  // carried, as a guard's is
    SceneObject* guard = MakeThing("Guard", {0, 0, 1}, 9);      // inside, but not listened to
    auto* ear = MakeThing("Ear", {0, 0, -1}, 9)->AddComponent<LayerListener>();
    ear->layers = 1;  // hears the sensor's layer
    Steps(rt);
    EXPECT_EQ(ear->heard, std::vector<std::string>{"+Sensor"});
    SceneObject* late = MakeThing("Late", {1, 0, 0}, 11);
    Steps(rt);
    EXPECT_EQ(rig.reports, std::vector<std::string>{"+Late"});
    Destroy(late);
    Steps(rt);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Late", "-Late"}));

    MakeThing("Crate", {9, 0, 0.5f}, 11);
    auto* shelf = SceneObject::Create("Shelf");  // a standing solid, no body
    shelf->SetLayer(11);
    shelf->GetTransform()->SetPosition({9, 0, -0.5f});
    shelf->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    Steps(rt, 60);  // long enough for Bullet to take the shelf for standing
    rig.reports.clear();
    rig.object->GetTransform()->SetPosition({9, 0, 0});
    Steps(rt);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Crate", "+Shelf"}));
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"+Sensor", "-Sensor"}));
    RaycastHit hit;
    PhysicsWorld& world = rt.Get<PhysicsWorld>();
    EXPECT_TRUE(world.SphereCast({9, 5, 0}, 0.1f, {0, -1, 0}, hit, 10, ~0, true));
    EXPECT_EQ(hit.collider, rig.object->GetComponent<BoxCollider>());
    EXPECT_FALSE(world.SphereCast({9, 5, 0}, 0.1f, {0, -1, 0}, hit, 3.5f, ~0, false));
    EXPECT_TRUE(world.RaycastWithBullet({9, 5, 0}, {0, -1, 0}, &hit, 10, ~0, true));
    EXPECT_EQ(hit.collider, rig.object->GetComponent<BoxCollider>());
    rig.object->GetTransform()->SetPosition({0, 0, 0});
    Steps(rt);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Crate", "+Shelf", "-Crate", "-Shelf"}));

    rig.reports.clear();
    rig.sensor->detectsOnLayers = (1 << 11) | (1 << 9);
    Steps(rt);
    EXPECT_EQ(rig.reports, std::vector<std::string>{"+Guard"});
    EXPECT_TRUE(
        world.IsTouching(rig.object->GetComponent<BoxCollider>(), guard->GetComponent<Collider>()));
}

TEST(TriggerSensor, IgnoresTriggersEnteredByItsObjectsSolidColliders) {
    Runtime rt;
    SensorRig rig;
    rig.object->AddComponent<SphereCollider>()->radius = 0.1f;  // a solid one as well
    rig.object->AddComponent<Rigidbody>()->isKinematic = true;
    auto* zone = SceneObject::Create("Zone");
    auto* zb = zone->AddComponent<BoxCollider>();
    zb->isTrigger = true;
    zb->size = {0.5f, 0.5f, 0.5f};
    zone->GetTransform()->SetPosition({0, 0, 0});
    Steps(rt);
    // The zone is inside the sensor's volume, so it is detected through it, but it is found once.
    EXPECT_EQ(rig.reports, std::vector<std::string>{"+Zone"});
    // Moved so that only the sensor's solid sphere would touch it: no longer detected.
    rig.object->GetComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    // The box now spans 0.28 to 0.38 in x and the solid sphere 0.23 to 0.43. The zone ends at
    // 0.25, so the sphere still reaches 0.02 into it while the box stays 0.03 clear.
    rig.object->GetTransform()->SetPosition({0.33f, 0, 0});
    Steps(rt);
    EXPECT_EQ(rig.reports, (std::vector<std::string>{"+Zone", "-Zone"}));
}

TEST(FOVCollider, ConeDetectsWhatIsInFrontWithinItsLengthAndAngle) {
    Runtime rt;
    auto* eye = SceneObject::Create("Eye");
    eye->GetTransform()->SetEulerAngles({0, 90, 0});  // looking along +X
    auto* fov = eye->AddComponent<FOVCollider>();
    fov->length = 4;
    fov->fovAngle = 60;
    auto* sensor = eye->AddComponent<TriggerSensor>();
    MakeThing("Ahead", {3, 0, 0});
    // At x = 3 a half angle of 30 degrees opens to 3 * tan 30 = 1.73, and this sphere begins at z
    // = 2.25, so its radius does not bring it in.
    MakeThing("Aside", {3, 0, 2.5f});  // 40 degrees off the axis
    MakeThing("Behind", {-2, 0, 0});
    MakeThing("Far", {6, 0, 0});
    MakeThing("Edge", {2, 0, 0.9f});  // 24 degrees: inside
    Steps(rt);
    EXPECT_EQ(Names(sensor->GetDetected()), (std::vector<std::string>{"Ahead", "Edge"}));
    EXPECT_FLOAT_EQ(fov->Length(), 4);
    Vector3 p = fov->ClosestPoint({-3, 0, 0});
    EXPECT_NEAR(glm::length(p), 0, 0.05f);  // the apex is nearest to what is behind
    // Always a trigger: nothing bumps into it.
    RaycastHit hit;
    // The ray drops at x = 1.5, z = -0.3, where the cone reaches 0.87 to each side and no sphere
    // is near. The two calls differ only in the last argument, which lets the ray hit triggers.
    EXPECT_FALSE(Physics::Raycast({1.5f, 5, -0.3f}, {0, -1, 0}, hit, 10, 1 << 0));
    ASSERT_TRUE(Physics::Raycast({1.5f, 5, -0.3f}, {0, -1, 0}, hit, 10, 1 << 0, true));
    EXPECT_EQ(hit.collider, fov);
}

TEST(FOVCollider, BadAnglesAreClampedWithOneError) {
    Runtime rt;
    LogCapture log;
    auto* eye = SceneObject::Create("WideEye");
    auto* fov = eye->AddComponent<FOVCollider>();
    fov->fovAngle = 270;
    eye->AddComponent<TriggerSensor>();
    // An unrotated eye looks along +Z, so this thing lies about 84 degrees off the axis and is
    // found only if the clamped cone is still very wide.
    MakeThing("Side", {2, 0, 0.2f});
    Steps(rt);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("FOVCollider on 'WideEye': fovAngle must be below 180"),
              std::string::npos);
    EXPECT_EQ(Names(eye->GetComponent<TriggerSensor>()->GetDetected()),
              std::vector<std::string>{"Side"});
}
