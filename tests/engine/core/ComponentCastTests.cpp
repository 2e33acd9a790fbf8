#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine;

namespace {
// An interface behind a component's own base, so that the cast moves the pointer.
class ISensor {
public:
    virtual ~ISensor() = default;
    virtual int Reading() const = 0;
    int padding[3] = {};
};
class Thermometer : public Behaviour, public ISensor {
public:
    int Reading() const override { return 20; }
};
class FeverThermometer : public Thermometer {
public:
    int Reading() const override { return 39; }
};
class Lamp : public Behaviour {};
}  // namespace

// Look-ups by class or interface give what dynamic_cast gives, the first time and from the
// remembered table after, for every dynamic class of the same target.
TEST(ComponentCast, FindsClassesAndInterfacesAsDynamicCastDoes) {
    Runtime rt;
    SceneObject* o = SceneObject::Create("Ward");
    auto* lamp = o->AddComponent<Lamp>();
    auto* plain = o->AddComponent<Thermometer>();
    auto* fever = o->AddComponent<FeverThermometer>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (Component* c : std::initializer_list<Component*>{lamp, plain, fever}) {
            EXPECT_EQ(ComponentCast<ISensor>(c), dynamic_cast<ISensor*>(c));
            EXPECT_EQ(ComponentCast<Thermometer>(c), dynamic_cast<Thermometer*>(c));
            EXPECT_EQ(ComponentCast<Lamp>(c), dynamic_cast<Lamp*>(c));
        }
        EXPECT_EQ(o->GetComponent<ISensor>()->Reading(), 20);
        std::vector<ISensor*> sensors = o->GetComponents<ISensor>();
        ASSERT_EQ(sensors.size(), 2u);
        EXPECT_EQ(sensors[1]->Reading(), 39);
        EXPECT_EQ(o->GetComponents<Behaviour>().size(), 3u);
        EXPECT_EQ(o->GetComponent<FeverThermometer>(), fever);
    }
    // Another object of the same classes reads the same table.
    SceneObject* other = SceneObject::Create("Hall");
    other->AddComponent<Lamp>();
    EXPECT_EQ(other->GetComponent<ISensor>(), nullptr);
    EXPECT_EQ(lamp->ClassSlot(), other->GetComponent<Lamp>()->ClassSlot());
    EXPECT_NE(plain->ClassSlot(), fever->ClassSlot());
}
