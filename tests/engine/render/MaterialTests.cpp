/*
 * Checks how materials pass between renderers, clones and resource files. The first test follows
 * one shared material through two renderers: asking a renderer for its own materials swaps a copy
 * into its slot, and edits to that copy must not reach the shared one. The property test works on
 * bare materials, while the loading tests start a runtime on the fixture folder, so that resource
 * paths resolve there and failures can be read from the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {
const std::string kMaterialAssets = std::string(TIPTOE_FIXTURES) + "/render/assets";
}

TEST(Material, RendererCopiesNeverChangeTheSharedMaterial) {
    Runtime rt;
    auto shared = Material::Create("Lit");
    shared->SetColor("_Color", {1, 0, 0, 1});
    auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
    a->sharedMaterials = {shared};
    b->sharedMaterials = {shared};

    // The call itself changes the renderer: the copy takes the place of the shared pointer in
    // sharedMaterials, so reading that list afterwards gives the copy.
    auto own = a->materials();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(own[0], shared);
    own[0]->SetColor("_OutColor", {0, 1, 0, 1});
    own[0]->EnableKeyword("_EMISSION");
    EXPECT_EQ(a->materials()[0], own[0]) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterials[0], own[0]) << "the renderer draws its copy";
    EXPECT_FALSE(shared->HasColor("_OutColor"));
    EXPECT_FALSE(shared->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(b->sharedMaterials[0], shared);
    EXPECT_EQ(own[0]->GetColor("_Color"), (Color{1, 0, 0, 1}));

    // A clone of the object gets copies of its own on first access, not the original's.
    SceneObject* copy = Instantiate(a->GetSceneObject());
    auto* c = copy->GetComponent<MeshRenderer>();
    // Until its first access the clone points at the same copy as its source; asking for
    // material() is what splits them, and the keywords come along.
    EXPECT_EQ(c->sharedMaterials[0], own[0]);
    EXPECT_NE(c->material(), own[0]);
    EXPECT_TRUE(c->material()->IsKeywordEnabled("_EMISSION"));

    // Materials handed over with SetMaterials are the renderer's own: no further copy.
    auto given = shared->Clone();
    a->SetMaterials({given});
    EXPECT_EQ(a->material(), given);
    // Going back to a shared material ends that ownership, so the next material() has to copy
    // again.
    a->SetSharedMaterials({shared});
    EXPECT_NE(a->material(), shared);
}

TEST(Material, PropertiesAndKeywords) {
    auto m = Material::Create();
    EXPECT_EQ(m->GetColor("_EmissionColor"), Color::Black());
    EXPECT_EQ(m->color(), Color::White());
    m->SetColor("_EmissionColor", {1, 1, 1, 1});
    // A second set under the same name overwrites the entry, so the count stays at 1.
    m->SetColor("_EmissionColor", {0.5f, 0, 0, 1});
    EXPECT_EQ(m->colors.size(), 1u);
    EXPECT_EQ(m->GetColor("_EmissionColor"), (Color{0.5f, 0, 0, 1}));
    m->EnableKeyword("_EMISSION");
    m->EnableKeyword("_EMISSION");
    EXPECT_EQ(m->keywords.size(), 1u);
    m->DisableKeyword("_EMISSION");
    EXPECT_FALSE(m->IsKeywordEnabled("_EMISSION"));
    m->SetFloat("_Glossiness", 0.25f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.25f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Missing", 3), 3);
    auto t = Texture::FromPixels(1, 1, {1, 2, 3, 4});
    m->SetMainTexture(t);
    auto copy = m->Clone();
    EXPECT_EQ(copy->mainTexture(), t);
    // The clone holds the same texture object through a reference of its own, so clearing it there
    // leaves the source's texture in place.
    copy->SetMainTexture(nullptr);
    EXPECT_EQ(m->mainTexture(), t);
    EXPECT_EQ(m->RenderQueue(), Material::kGeometryQueue);
    copy->transparent = true;
    EXPECT_EQ(copy->RenderQueue(), Material::kTransparentQueue);
}

TEST(Material, LoadsFromJsonAndTemplatesNameItAndPrimitives) {
    Runtime rt({.assetsDir = kMaterialAssets});
    auto m = Resources::Load<Material>("Materials/Skin");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader, "Lit");
    EXPECT_EQ(m->GetColor("_Color"), (Color{0.9f, 0.7f, 0.6f, 1}));
    EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
    ASSERT_TRUE(m->mainTexture());
    EXPECT_EQ(m->mainTexture()->Width(), 2);
    EXPECT_EQ(m->mainTexture()->GetPixel(1, 0), (Color{0, 1, 0, 1}));

    SceneObject* root = Resources::Load<SceneObject>("Characters/Limb");
    ASSERT_TRUE(root);
    auto* filter = root->GetComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh);
    EXPECT_EQ(filter->mesh->Path(), "Primitives/Capsule");
    EXPECT_NEAR(filter->mesh->GetBounds().extents.y, 1, 1e-4);
    // Pointer equality: the template gets the very material loaded above, not a second one read
    // from the same file.
    EXPECT_EQ(root->GetComponent<MeshRenderer>()->sharedMaterials.at(0), m);
}

TEST(Material, BrokenFilesNameTheFileAndField) {
    Runtime rt({.assetsDir = kMaterialAssets});
    LogCapture log;
    EXPECT_FALSE(Resources::Load<Material>("Materials/BadColor"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("BadColor.json"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("colors"), std::string::npos) << log.Errors()[0];
    // Without this the first load's error would still be held and the next count would be 2.
    log.Clear();
    EXPECT_FALSE(Resources::Load<SceneObject>("Characters/MissingMesh"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("mesh"), std::string::npos) << log.Errors()[0];
}
