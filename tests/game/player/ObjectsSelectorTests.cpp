/*
 * Checks that the selector moves a highlight, made of material emission and an outline, from one
 * holdable object to the next. A provider component names the target, and the selector asks it as
 * frames are stepped. Some tests skip the provider and call SetNowSeeHoldable directly, which
 * applies the change without a frame. The results are read back from the objects' materials and
 * their first outline register, so the objects need a renderer, a material the test can reach and
 * an outline register.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HoldRig.h"
#include "engine/render/Material.h"
#include "game/player/ISeeHoldableTarget.h"
#include "game/player/ObjectsSelector.h"

using namespace holdtest;

namespace {

// A provider whose answer the test sets.
class FixedTarget : public Behaviour, public ISeeHoldableTarget {
public:
    Ref<HoldableObject> target;
    HoldableObject* GetTarget() override { return target.Get(); }
};

// Replaces the materials of the first renderer with one fresh material and returns it, so a test
// can watch that object's glow apart from the others. The object must have at least one renderer.
std::shared_ptr<Material> GiveMaterial(HoldableObject* h) {
    auto m = Material::Create();
    h->Renderers()[0]->SetMaterials({m});
    return m;
}

// Both parts must hold: a colour without the keyword, or the keyword with another colour, is no
// glow.
bool Glows(const Material& m, const Color& c) {
    return m.IsKeywordEnabled("_EMISSION") && m.GetColor("_EmissionColor") == c;
}
// Stricter than the opposite of Glows: the keyword must be off and the colour must be back to
// black. A half-cleared material is neither glowing nor dark.
bool Dark(const Material& m) {
    return !m.IsKeywordEnabled("_EMISSION") && m.GetColor("_EmissionColor") == Color::Black();
}
bool Outlined(HoldableObject* h) {
    return h->outlineRegisters[0]->IsEnabled();
}

struct SelectorRig {
    FixedTarget* provider = nullptr;
    ObjectsSelector* selector = nullptr;
    SelectorRig(bool useEmission = true, bool useOutline = true) {
        auto* o = SceneObject::Create("Selector");
        // The object is inactive while the provider, switches and colours are assigned, so the
        // selector doesn't become active half configured.
        o->SetActive(false);
        provider = o->AddComponent<FixedTarget>();
        selector = o->AddComponent<ObjectsSelector>();
        selector->seeHoldableObject = provider;
        selector->useEmission = useEmission;
        selector->useOutline = useOutline;
        selector->emissionColor = {0, 1, 0, 1};
        selector->outlineColor = {1, 0, 0, 1};
        o->SetActive(true);
    }
};

}  // namespace

TEST(ObjectsSelector, FollowsTheProviderFrameByFrame) {
    World w;
    SelectorRig s;
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {2, 0, 0});
    auto ma = GiveMaterial(a);
    auto mb = GiveMaterial(b);
    ASSERT_EQ(s.selector->SeeHoldable(), s.provider);

    s.provider->target = a;
    // The new target is picked up by the frame, not by the assignment above.
    w.Frames(1);
    EXPECT_EQ(s.selector->NowSeeHoldable(), a);
    EXPECT_TRUE(Glows(*ma, {0, 1, 0, 1}));
    EXPECT_TRUE(Outlined(a));
    EXPECT_EQ(a->outlineRegisters[0]->outlineColor, (Color{1, 0, 0, 1}));

    // The same target again touches nothing.
    ma->SetColor("_EmissionColor", Color{0, 0, 1, 1});
    w.Frames(2);
    // The blue written by hand survives two frames. A selector that reapplied its highlight each
    // frame would have turned it green again.
    EXPECT_EQ(ma->GetColor("_EmissionColor"), (Color{0, 0, 1, 1}));

    s.provider->target = b;
    w.Frames(1);
    EXPECT_TRUE(Dark(*ma));
    EXPECT_FALSE(Outlined(a));
    // Losing the target resets the outline's colour to white as well as switching it off.
    EXPECT_EQ(a->outlineRegisters[0]->outlineColor, Color::White());
    EXPECT_TRUE(Glows(*mb, {0, 1, 0, 1}));
    EXPECT_TRUE(Outlined(b));

    s.provider->target = nullptr;
    w.Frames(1);
    EXPECT_EQ(s.selector->NowSeeHoldable(), nullptr);
    EXPECT_TRUE(Dark(*mb));
    EXPECT_FALSE(Outlined(b));
}

TEST(ObjectsSelector, OldTargetLosesItsGlowBeforeTheNewOneGetsIt) {
    World w;
    SelectorRig s;
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {2, 0, 0});
    auto shared = Material::Create();  // one material on both shows the order
    a->Renderers()[0]->SetMaterials({shared});
    b->Renderers()[0]->SetMaterials({shared});
    s.selector->SetNowSeeHoldable(a);
    s.selector->SetNowSeeHoldable(b);
    // Setting B first clears A and then lights B. In the opposite order, clearing A would darken
    // the shared material after B had lit it, and this check would fail.
    EXPECT_TRUE(Glows(*shared, {0, 1, 0, 1}));
}

TEST(ObjectsSelector, SwitchedOffHighlightsStillClearThePreviousTarget) {
    World w;
    SelectorRig s(false, false);
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {2, 0, 0});
    auto ma = GiveMaterial(a);
    auto mb = GiveMaterial(b);
    s.selector->SetNowSeeHoldable(a);
    EXPECT_TRUE(Dark(*ma));
    EXPECT_FALSE(Outlined(a));
    // With both switches off the selector lights nothing itself, so A's glow and outline are put
    // on by hand to give the next change something to clear.
    ma->EnableKeyword("_EMISSION");
    ma->SetColor("_EmissionColor", Color::White());
    a->SetOutlineActive(true);
    s.selector->SetNowSeeHoldable(b);
    EXPECT_TRUE(Dark(*ma));
    EXPECT_FALSE(Outlined(a));
    // B became the target but stays dark, since useEmission holds back the lighting and not the
    // clearing.
    EXPECT_TRUE(Dark(*mb));
}

TEST(ObjectsSelector, DestroyedTargetCountsAsNone) {
    World w;
    SelectorRig s;
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {2, 0, 0});
    GiveMaterial(a);
    auto mb = GiveMaterial(b);
    s.provider->target = a;
    w.Frames(1);
    // A is destroyed while the selector still has it as its last target. The following frames must
    // get past clearing an object that is gone, and B must light up normally afterwards.
    Destroy(a->GetSceneObject());
    s.provider->target = nullptr;
    w.Frames(2);
    EXPECT_EQ(s.selector->NowSeeHoldable(), nullptr);
    s.provider->target = b;
    w.Frames(1);
    EXPECT_EQ(s.selector->NowSeeHoldable(), b);
    EXPECT_TRUE(Glows(*mb, {0, 1, 0, 1}));
}

TEST(ObjectsSelector, ProviderMustImplementTheInterface) {
    World w;
    auto* o = SceneObject::Create("Selector");
    auto* selector = o->AddComponent<ObjectsSelector>();
    // A transform is a component but doesn't implement ISeeHoldableTarget, so OnValidate empties
    // the field.
    selector->seeHoldableObject = o->GetTransform();
    selector->OnValidate();
    EXPECT_FALSE(selector->seeHoldableObject);
    w.Frames(1);  // no provider: nothing to ask, nothing highlighted
    EXPECT_EQ(selector->NowSeeHoldable(), nullptr);
}

TEST(ObjectsSelector, DoWithMaterialsVisitsInOrder) {
    World w;
    HoldableObject* a = MakeObject("A", {0, 0, 0});
    HoldableObject* b = MakeObject("B", {2, 0, 0});
    auto m1 = Material::Create(), m2 = Material::Create(), m3 = Material::Create();
    m1->SetName("1"), m2->SetName("2"), m3->SetName("3");
    a->Renderers()[0]->SetMaterials({m1, m2});
    b->Renderers()[0]->SetMaterials({m3});
    // B's renderer is listed first, so the visit gives "3" and then A's "1" and "2". The list
    // decides the order of the renderers, and each renderer's own order decides that of its
    // materials.
    std::vector<Ref<MeshRenderer>> list{b->Renderers()[0], a->Renderers()[0]};
    std::string order;
    ObjectsSelector::DoWithMaterials(list, [&](Material& m) { order += m.GetName(); });
    EXPECT_EQ(order, "312");
    ObjectsSelector::DoWithMaterials(list, nullptr);  // no action: nothing happens
}
