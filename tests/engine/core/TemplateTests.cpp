/*
 * Loads templates and data assets from JSON and checks the live objects that come out, or the
 * error lines logged when a file is refused. A test first makes a Runtime, whose assetsDir is the
 * root that load paths are relative to; files that a test writes itself go to disk before that.
 * Loading a template gives back a copy that belongs to no scene, and Instantiate makes a separate
 * object from it, so reference checks ask whether a link points into the new copy or to something
 * outside.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreTestComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;
using coretest::Fields;

namespace {
const std::string kTemplateAssets = std::string(TIPTOE_FIXTURES) + "/core";

class TestType : public Asset {
public:
    int weight = 0;
    std::shared_ptr<TestType> next;
    // The strings are the keys a data file uses for these fields. Next is a shared pointer, so an
    // asset can hold on to the very instance that the cache hands out for that path.
    void Reflect(FieldVisitor& v) override {
        v("weight", weight);
        v("next", next);
    }
};
TIPTOE_ASSET(TestType);
}  // namespace

TEST(Template, LoadsFieldsReferencesAndRecords) {
    Runtime rt({.assetsDir = kTemplateAssets});
    Fields* prefab = Resources::Load<Fields>("Templates/Guard");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->GetSceneObject()->GetScene(), nullptr);  // a template copy never runs
    // Passing a component copies the whole object it sits on and returns the matching component of
    // the copy, which is why the name and the child Eyes can be checked through g.
    Fields* g = Instantiate(prefab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetName(), "Guard(Clone)");
    EXPECT_EQ(g->count, 2);
    EXPECT_EQ(g->mood, coretest::Mood::Alert);
    EXPECT_EQ(g->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g->settings.strength, 2);
    EXPECT_EQ(g->settings.steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(g->speed, 1.5f);  // omitted fields keep their defaults
    ASSERT_TRUE(g->target);
    EXPECT_EQ(g->target->GetName(), "Eyes");
    EXPECT_TRUE(g->target->IsChildOf(g->GetTransform()));  // points into the copy
    EXPECT_NEAR(g->target->Position().y, 1.6f, 1e-5f);
    ASSERT_TRUE(g->peer);
    EXPECT_EQ(g->peer->label, "legs");
}

TEST(Template, NestedTemplateWithOverrides) {
    Runtime rt({.assetsDir = kTemplateAssets});
    SceneObject* post = Instantiate(Resources::Load<SceneObject>("Templates/Post"));
    ASSERT_NE(post, nullptr);
    Transform* left = post->GetTransform()->Find("Left");
    ASSERT_NE(left, nullptr);
    auto* brain = left->GetComponent<Fields>();
    EXPECT_EQ(brain->count, 9);                     // overridden
    EXPECT_EQ(brain->mood, coretest::Mood::Alert);  // kept from the nested template
    EXPECT_NEAR(left->Position().x, -3, 1e-5f);
    ASSERT_TRUE(brain->other);
    EXPECT_EQ(brain->other->GetName(), "Flag");  // an override may reference the outer file
    EXPECT_FALSE(brain->other->ActiveSelf());
    EXPECT_TRUE(brain->target->IsChildOf(left));
}

TEST(Template, CloneOfLiveHierarchyRemapsInsideAndKeepsOutside) {
    Runtime rt;
    auto* outside = SceneObject::Create("outside");
    auto* root = SceneObject::Create("root");
    auto* child = SceneObject::Create("child", root->GetTransform());
    auto* f = root->AddComponent<Fields>();
    // Three kinds of link: target points to a child's transform and peer to a child's component,
    // both inside the cloned tree, while other points to an object that is not under root.
    f->target = child->GetTransform();
    f->other = outside;
    f->label = "live";
    auto* peer = child->AddComponent<Fields>();
    f->peer = peer;
    root->GetTransform()->SetPosition({1, 2, 3});
    SceneObject* copy = Instantiate(root);
    auto* cf = copy->GetComponent<Fields>();
    EXPECT_EQ(cf->label, "live");
    EXPECT_NE(cf->target.Get(), child->GetTransform());
    EXPECT_TRUE(cf->target->IsChildOf(copy->GetTransform()));
    // peer must lead to the component on the same child copy that target leads to, so the two
    // links have to be remapped in step.
    EXPECT_EQ(cf->peer.Get(), cf->target->GetComponent<Fields>());
    EXPECT_EQ(cf->other.Get(), outside);
    EXPECT_NEAR(copy->GetTransform()->Position().z, 3, 1e-5f);
}

TEST(Template, DataAssetsAreCachedAndReferenceEachOther) {
    Runtime rt({.assetsDir = kTemplateAssets});
    auto box = Resources::Load<TestType>("Types/Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->weight, 4);
    ASSERT_TRUE(box->next);
    EXPECT_EQ(box->next->weight, 9);
    EXPECT_EQ(box->next, Resources::Load<TestType>("Types/Crate"));  // one instance per path
    EXPECT_EQ(box->GetName(), "Box");
    EXPECT_EQ(Resources::Load<TestType>("Types/Missing"), nullptr);
    // assetsDir ends in /core, so this path leads back to the Box file that does exist; null here
    // shows that the .. itself is refused.
    EXPECT_EQ(Resources::Load<TestType>("../core/Types/Box"), nullptr);
    EXPECT_EQ(Resources::LoadAll<TestType>("Types").size(), 2u);
    // Box still holds Crate through next, so dropping this last outside reference has to free Box
    // first and then Crate; a single pass that met Crate first would count just one.
    box.reset();
    EXPECT_GE(rt.GetResources().UnloadUnusedAssets(), 2);
}

TEST(Template, BrokenFilesFailWholeWithOneLineNamingFileAndField) {
    struct Case {
        const char* path;
        const char* mentions;
    };
    const Case cases[] = {
        {"Broken/WrongType", "Bad.components[0](Fields).count: expected an integer"},
        {"Broken/UnknownField", "cuont: no such field"},
        {"Broken/UnknownType", "unknown component type 'Nope'"},
        {"Broken/MissingRef", "target: no object or component with id 'ghost'"},
        {"Broken/Malformed", "malformed JSON"},
        {"Broken/MissingTemplate", "missing template 'Templates/Nowhere'"},
        {"Broken/BadEnum", "'Sleepy' is not one of Calm, Alert"},
        {"Broken/Loop", "template includes itself"},
    };
    Runtime rt({.assetsDir = kTemplateAssets});
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Resources::Load<SceneObject>(c.path), nullptr) << c.path;
        ASSERT_EQ(log.Errors().size(), 1u) << c.path;
        const std::string line = log.Errors()[0];
        EXPECT_NE(line.find(std::string(c.path) + ".json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    EXPECT_EQ(rt.GetScene().Roots().size(), 0u);  // nothing half-built reached the scene
}

namespace {
class Aimer : public Behaviour {
public:
    Ref<Transform> sight;
    Ref<Fields> partner;
    void Reflect(FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("sight", sight);
        v("partner", partner);
    }
};
TIPTOE_COMPONENT(Aimer);
// These strings repeat the names given in Reflect, and the error line uses them too, so a renamed
// field has to change in both places.
TIPTOE_REQUIRED_REFERENCES(Aimer, "sight", "partner");
}  // namespace

// A required reference left unset is one line naming the file, the component and the field;
// a file that nests that template is not blamed for it again.
TEST(Template, NamesEachRequiredReferenceItsOwnFileLeavesUnset) {
    const std::string root = ::testing::TempDir() + "/required_refs";
    std::filesystem::create_directories(root);
    // Inner sets sight to its own id and leaves partner out, while Outer sets both on its own
    // Aimer, so the nested one is the single gap. The unnamed stream closes at the end of the
    // statement, so the file is complete before the load.
    std::ofstream(root + "/Inner.json")
        << R"({"name": "Inner", "id": "me", "components": [{"type": "Aimer", "sight": "#me"}]})";
    std::ofstream(root + "/Outer.json") << R"({"name": "Outer", "id": "o", "components": [
        {"type": "Fields", "id": "f"}, {"type": "Aimer", "sight": "#o", "partner": "#f"}],
        "children": [{"template": "Inner"}]})";
    Runtime rt({.assetsDir = root});
    LogCapture log;
    // The template still loads: an unset required reference is logged but, unlike the broken files
    // above, does not make the load fail.
    ASSERT_TRUE(rt.GetResources().LoadTemplate("Outer"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], root +
                                   "/Inner.json: Inner.components[0](Aimer).partner: "
                                   "required reference is not set");
}

TEST(Template, HierarchiesDeeperThanTheLimitAreRefusedWithOneLine) {
    const std::string dir = ::testing::TempDir() + "/deep_templates";
    std::filesystem::create_directories(dir + "/Deep");
    // Wraps bottom in depth - 1 objects, so depth counts the bottom one as well: chain(3, "{}")
    // gives {"children": [{"children": [{}]}]}, three levels.
    auto chain = [](int depth, const std::string& bottom) {
        std::string s;
        for (int i = 1; i < depth; ++i) s += R"({"children": [)";
        s += bottom;
        for (int i = 1; i < depth; ++i) s += "]}";
        return s;
    };
    std::ofstream(dir + "/Deep/Fits.json") << chain(Template::kMaxDepth, "{}");
    std::ofstream(dir + "/Deep/TooDeep.json") << chain(Template::kMaxDepth + 1, "{}");
    // Within the limit itself, but not with the nested template's own levels added.
    std::ofstream(dir + "/Deep/Outer.json")
        << chain(Template::kMaxDepth / 2, R"({"template": "Deep/Fits"})");
    Runtime rt({.assetsDir = dir});
    EXPECT_NE(Resources::Load<SceneObject>("Deep/Fits"), nullptr);
    for (const char* path : {"Deep/TooDeep", "Deep/Outer"}) {
        LogCapture log;
        EXPECT_EQ(Resources::Load<SceneObject>(path), nullptr) << path;
        ASSERT_EQ(log.Errors().size(), 1u) << path;
        // For Deep/Outer the line has to name the file that was asked for and not Deep/Fits, which
        // is within the limit by itself: about 100 outer levels plus the 200 of Fits are too many
        // together.
        EXPECT_NE(log.Errors()[0].find(std::string(path) + ".json: "), std::string::npos)
            << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("nested more than 200 levels deep"), std::string::npos)
            << log.Errors()[0];
    }
}
