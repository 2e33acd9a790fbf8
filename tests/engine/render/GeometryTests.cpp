#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Every triangle must be clockwise seen from outside: its (b - a) x (c - a) agrees with the
// vertex normals, and (for closed convex shapes) points away from the centre.
void ExpectOutwardTriangles(const Mesh& m, bool convexClosed) {
    const auto& t = m.Triangles();
    ASSERT_EQ(t.size() % 3, 0u);
    ASSERT_FALSE(t.empty());
    const Vector3 centre = m.GetBounds().center;
    for (size_t i = 0; i < t.size(); i += 3) {
        const Vector3 a = m.vertices[t[i]], b = m.vertices[t[i + 1]], c = m.vertices[t[i + 2]];
        const Vector3 face = glm::cross(b - a, c - a);
        const Vector3 avg = m.normals[t[i]] + m.normals[t[i + 1]] + m.normals[t[i + 2]];
        ASSERT_GT(glm::dot(face, avg), 0) << m.GetName() << " triangle " << i / 3;
        if (convexClosed) {
            ASSERT_GT(glm::dot(face, (a + b + c) / 3.f - centre), 0)
                << m.GetName() << " triangle " << i / 3;
        }
    }
    for (const Vector3& n : m.normals) ASSERT_NEAR(glm::length(n), 1, 1e-4) << m.GetName();
}
}  // namespace

TEST(Primitives, BoundsWindingAndNormals) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        Vector3 centre, extents;
        bool convexClosed;
    };
    const Case cases[] = {
        {primitives::Box(), {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true},
        {primitives::Sphere(), {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true},
        {primitives::Capsule(), {0, 0, 0}, {0.5f, 1, 0.5f}, true},
        {primitives::Cylinder(), {0, 0, 0}, {0.5f, 1, 0.5f}, true},
        {primitives::Cone(), {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true},
        {primitives::Plane(), {0, 0, 0}, {5, 0, 5}, false},
        {primitives::Quad(), {0, 0, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh->GetName());
        const Bounds b = c.mesh->GetBounds();
        ExpectNear(b.center, c.centre);
        ExpectNear(b.extents, c.extents);
        EXPECT_EQ(c.mesh->normals.size(), c.mesh->vertices.size());
        EXPECT_EQ(c.mesh->uv.size(), c.mesh->vertices.size());
        ExpectOutwardTriangles(*c.mesh, c.convexClosed);
    }
    ExpectNear(primitives::Plane()->normals[0], {0, 1, 0});
    ExpectNear(primitives::Quad()->normals[0], {0, 0, -1});  // faces a camera looking along +Z
}

TEST(Primitives, RecalculatedNormalsOfARewrittenConeMatchItsShape) {
    // A dynamic mesh is rewritten and gets its normals from its triangles, as the guards' view
    // cones do every frame: the cone's recomputed normals must agree with the built ones.
    auto built = primitives::Cone(32);
    auto dynamic = std::make_shared<Mesh>();
    const auto before = dynamic->Version();
    dynamic->Clear();
    dynamic->SetVertices(built->vertices);
    dynamic->SetTriangles(built->Triangles());
    dynamic->RecalculateNormals();
    EXPECT_GT(dynamic->Version(), before);
    ASSERT_EQ(dynamic->normals.size(), built->normals.size());
    for (size_t i = 0; i < built->normals.size(); ++i)
        EXPECT_GT(glm::dot(dynamic->normals[i], built->normals[i]), 0.9f) << "vertex " << i;

    // A flat fan built like a view cone (apex first, rays left to right) faces up.
    auto fan = std::make_shared<Mesh>();
    std::vector<Vector3> v{{0, 0, 0}};
    for (int i = 0; i <= 8; ++i) v.push_back(math::DirFromAngle(-45 + 90.f * i / 8) * 5.f);
    std::vector<std::uint32_t> tris;
    for (std::uint32_t k = 0; k < 8; ++k) tris.insert(tris.end(), {0, k + 1, k + 2});
    fan->SetVertices(v);
    fan->SetTriangles(tris);
    fan->RecalculateNormals();
    for (const Vector3& n : fan->normals) ExpectNear(n, {0, 1, 0});
}

TEST(Camera, LooksAlongPlusZWithXRightAndYUp) {
    Runtime rt;
    auto* cam = SceneObject::Create("cam")->AddComponent<Camera>();
    cam->pixelWidth = 540;
    cam->pixelHeight = 960;
    ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {270, 480, 5});
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 5}).x, 270);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 5}).y, 480);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0);
    Ray centre = cam->ScreenPointToRay({270, 480, 0});
    ExpectNear(centre.direction, {0, 0, 1});

    // Turned and moved: a screen point's ray passes through the world point that maps there.
    cam->GetTransform()->SetPosition({2, 8, -6});
    cam->GetTransform()->SetEulerAngles({45, 20, 0});
    cam->fieldOfView = 50;
    const Vector3 world{1.5f, 0.25f, 2};
    const Vector3 screen = cam->WorldToScreenPoint(world);
    const Ray r = cam->ScreenPointToRay(screen);
    const float along = glm::dot(world - r.origin, r.direction);
    ExpectNear(r.GetPoint(along), world, 1e-3f);
    ExpectNear(cam->ScreenToWorldPoint(screen), world, 1e-3f);
    EXPECT_EQ(Camera::Main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}
