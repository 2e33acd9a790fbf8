/*
 * Checks that copying through reflected fields keeps values exactly and redirects references that
 * point inside the copied tree. The first test fills a root and its child, copies them through
 * Instantiate and compares the result field by field. The second calls CopyReflectedFields
 * directly on two components whose walks can be made to differ. Both create a Runtime before any
 * scene object.
 */
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "engine/core/FieldCopy.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;
using coretest::Fields;

namespace {

// Loose values and an enum value with no member name: the kinds a text form cannot carry
// back (a text starting with '#' reads as a reference there, an unnamed value is refused).
class Loose : public Behaviour {
public:
    std::vector<Value> args;
    coretest::Mood mood = coretest::Mood::Calm;
    void Reflect(FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("args", args);
        v("mood", mood);
    }
};
TIPTOE_COMPONENT(Loose);

// Reflects `extra` only while `armed` (not a field) is set: two objects of it walk differently.
class Moody : public Behaviour {
public:
    bool armed = false;
    int extra = 0;
    void Reflect(FieldVisitor& v) override {
        Behaviour::Reflect(v);
        if (armed) v("extra", extra);
    }
};
TIPTOE_COMPONENT(Moody);

}  // namespace

TEST(FieldCopy, CopiesEveryKindAndMovesInsideReferencesToTheCopy) {
    Runtime rt;
    SceneObject* outside = SceneObject::Create("outside");
    SceneObject* root = SceneObject::Create("root");
    SceneObject* child = SceneObject::Create("child", root->GetTransform());
    auto* f = root->AddComponent<Fields>();
    f->count = 3, f->speed = 0.25f, f->flag = true, f->label = "x", f->offset = {1, 2, 3};
    f->tint = {0.1f, 0.2f, 0.3f, 0.4f};
    f->mood = coretest::Mood::Alert;
    // target, peer and one loose value point inside the tree, so the copy must refer to its own
    // child. other points outside and must still name the same object.
    f->target = child->GetTransform();
    f->peer = child->AddComponent<Fields>();
    f->other = outside;
    f->settings.strength = 5;
    f->settings.steps = {4, 5, 6};
    f->names = {"p", "q"};
    auto* loose = root->AddComponent<Loose>();
    loose->args = {Value(),
                   Value(true),
                   Value(2),
                   Value(2.5f),
                   Value(std::string("#not-a-ref")),
                   Value(Ref<Object>(child)),
                   Value(Ref<Object>(outside))};
    // 7 is neither Calm (0) nor Alert (3), so it survives only if the number itself is carried
    // over and not a name.
    loose->mood = static_cast<coretest::Mood>(7);

    SceneObject* copy = Instantiate(root);
    // Fatal, because the lines below dereference the copy.
    ASSERT_NE(copy, nullptr);
    SceneObject* copiedChild = copy->GetTransform()->Find("child")->GetSceneObject();
    auto* cf = copy->GetComponent<Fields>();
    EXPECT_EQ(cf->count, 3);
    EXPECT_EQ(cf->speed, 0.25f);
    EXPECT_TRUE(cf->flag);
    EXPECT_EQ(cf->label, "x");
    EXPECT_EQ(cf->offset, Vector3(1, 2, 3));
    EXPECT_EQ(cf->tint, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(cf->mood, coretest::Mood::Alert);
    EXPECT_EQ(cf->target.Get(), copiedChild->GetTransform());
    EXPECT_EQ(cf->peer.Get(), copiedChild->GetComponent<Fields>());
    EXPECT_EQ(cf->other.Get(), outside);
    EXPECT_EQ(cf->settings.strength, 5);
    EXPECT_EQ(cf->settings.steps, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(cf->names, (std::vector<std::string>{"p", "q"}));

    auto* cl = copy->GetComponent<Loose>();
    // Fatal, because the reads below index up to 6. std::get throws when the held kind differs, so
    // each read also proves that the kind was kept: 2 stays an int and 2.5 a float.
    ASSERT_EQ(cl->args.size(), 7u);
    EXPECT_TRUE(IsNone(cl->args[0]));
    EXPECT_EQ(std::get<bool>(cl->args[1]), true);
    EXPECT_EQ(std::get<int>(cl->args[2]), 2);
    EXPECT_EQ(std::get<float>(cl->args[3]), 2.5f);
    EXPECT_EQ(std::get<std::string>(cl->args[4]), "#not-a-ref");
    EXPECT_EQ(std::get<Ref<Object>>(cl->args[5]).Get(), copiedChild);
    EXPECT_EQ(std::get<Ref<Object>>(cl->args[6]).Get(), outside);
    EXPECT_EQ(static_cast<int>(cl->mood), 7);
}

TEST(FieldCopy, ClaimsNothingWhenTheTwoWalksDiffer) {
    Runtime rt;
    auto* a = SceneObject::Create("a")->AddComponent<Moody>();
    auto* b = SceneObject::Create("b")->AddComponent<Moody>();
    a->armed = true;
    a->extra = 4;
    // Here a visits extra and b does not, so the call has to report failure. What b holds after a
    // failed copy is not checked.
    EXPECT_FALSE(CopyReflectedFields(*a, *b, {}));
    // Now both walks visit extra, so the same call succeeds and carries the 4 across.
    b->armed = true;
    EXPECT_TRUE(CopyReflectedFields(*a, *b, {}));
    EXPECT_EQ(b->extra, 4);
}
