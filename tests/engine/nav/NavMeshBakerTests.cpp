/*
 * Follows navigation data from geometry to a mesh that can be queried: the Base64 text form, the
 * baker's handling of floors, walls and collider shapes, its refusals, and the way through bytes
 * and back. Baked results are mostly judged by loading them into a NavMeshWorld and sampling
 * points or finding paths. The last test compares the Detour tiles themselves.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <glm/gtc/matrix_transform.hpp>

#include "NavTestLevels.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/Base64.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshWorld.h"

using namespace engine;

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    // The lengths 0, 1, 2, 3 and 7 cover each remainder of three, and so each amount of padding.
    const std::vector<std::vector<std::uint8_t>> samples = {
        {}, {0}, {0xff, 0x10}, {1, 2, 3}, {0, 0, 0, 0xfe, 0x7f, 0x80, 0x3e}};
    for (const auto& s : samples) {
        const std::string text = Base64::Encode(s);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = Base64::Decode(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, s) << text;
    }
    EXPECT_EQ(Base64::Encode({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(Base64::Encode({'M', 'a'}), "TWE=");
    // A line break inside the text is skipped, not refused.
    EXPECT_EQ(*Base64::Decode("TW\nFu"), (std::vector<std::uint8_t>{'M', 'a', 'n'}));
    // A wrong length, padding inside a group, a foreign character, too much padding, and data or a
    // stray character around the padding.
    for (const char* bad : {"TWF", "TW=u", "TWFu!AAA", "T===", "TWF=TWFu", "TWF/="})
        EXPECT_FALSE(Base64::Decode(bad).has_value()) << bad;
    // Two bytes fill only four bits of the third character, so its last two must be zero. E is
    // 000100 and fits; H is 000111 and would decode to the same "Ma", giving one value two
    // spellings.
    EXPECT_FALSE(Base64::Decode("TWH=").has_value());  // stray bits under the padding
}

TEST(NavMeshBaker, FloorIsWalkableAndTheWallIsNot) {
    const NavMeshData data = navtest::Bake(navtest::WalledFloor());
    EXPECT_GT(data.tilesX, 1);  // 20 m over 4.8 m tiles
    EXPECT_GT(data.layers.size(), 1u);

    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.Load(data, "Walled"));
    Vector3 p;
    ASSERT_TRUE(world.SamplePosition({-5, 0, 0}, {0.1f, 1, 0.1f}, p));
    EXPECT_NEAR(p.y, 0, 0.1f);
    EXPECT_NEAR(p.x, -5, 1e-3f);
    // Nothing on or next to the wall: the mesh keeps the agent radius from it.
    EXPECT_FALSE(world.SamplePosition({0, 0, -2}, {0.45f, 3, 0.1f}, p));
    // Through the gap, not through the wall.
    const auto path = world.FindPath({-5, 0, -3}, {5, 0, -3});
    // A straight line would be just start and end; a third point means at least one corner.
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.back().x, 5, 0.05f);
    bool throughGap = false;
    for (const Vector3& c : path) throughGap |= c.z > 2;
    EXPECT_TRUE(throughGap);
}

TEST(NavMeshBaker, RefusesUnusableInput) {
    std::string error;
    NavBakeSettings s;
    EXPECT_FALSE(NavMeshBaker::Bake(NavGeometry{}, s, error));
    EXPECT_NE(error.find("no walkable"), std::string::npos) << error;

    NavGeometry onlyObstacle;
    onlyObstacle.AddBox(glm::mat4(1), {0, 0, 0}, {2, 2, 2}, NavGeometry::Area::Obstacle);
    EXPECT_FALSE(NavMeshBaker::Bake(onlyObstacle, s, error));

    // A floor narrower than the agent leaves nothing after erosion.
    NavGeometry ledge;
    // The box is 0.4 m wide and erosion takes the radius off both sides, so any radius from 0.2 m
    // up leaves nothing.
    ledge.AddBox(glm::mat4(1), {0, 0, 0}, {0.4f, 0.2f, 5}, NavGeometry::Area::Walkable);
    EXPECT_FALSE(NavMeshBaker::Bake(ledge, s, error));
    EXPECT_NE(error.find("agentRadius"), std::string::npos) << error;

    s.cellSize = 0;
    EXPECT_FALSE(NavMeshBaker::Bake(navtest::OpenFloor(), s, error));
    EXPECT_NE(error.find("cellSize"), std::string::npos) << error;
    // Puts the good cellSize back, so that tileSize is the only bad setting and the one the error
    // has to name.
    s = {};
    s.tileSize = 250;
    EXPECT_FALSE(NavMeshBaker::Bake(navtest::OpenFloor(), s, error));
    EXPECT_NE(error.find("tileSize"), std::string::npos) << error;
}

TEST(NavMeshBaker, ShapesFromCollidersCutTheFloor) {
    NavGeometry g = navtest::OpenFloor();
    glm::mat4 rotated = glm::rotate(glm::mat4(1), glm::radians(45.0f), glm::vec3(0, 1, 0));
    // Turned first and moved second, so the box spins about its own centre and ends up at x = -5.
    // The other order would swing it round the origin.
    rotated = glm::translate(glm::mat4(1), glm::vec3(-5, 0, 0)) * rotated;
    g.AddBox(rotated, {0, 0.5f, 0}, {2, 1, 2}, NavGeometry::Area::Obstacle);
    g.AddSphere(glm::translate(glm::mat4(1), glm::vec3(0, 0.5f, 0)), {0, 0, 0}, 1,
                NavGeometry::Area::Obstacle);
    g.AddCapsule(glm::translate(glm::mat4(1), glm::vec3(5, 0, 0)), {0, 0.4f, 0}, 0.4f, 3, 0,
                 NavGeometry::Area::Obstacle);  // lying along x: 3 m long, 0.8 m wide

    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.Load(navtest::Bake(g), "Shapes"));
    const Vector3 ext{0.05f, 1, 0.05f};
    Vector3 p;
    struct Case {
        Vector3 point;
        bool walkable;
    };
    // A hole reaches the shape's edge plus the agent radius of 0.35 m. Box: 1.41 + 0.35 = 1.76,
    // between 1.3 and 2.3. Sphere: 1.35, between 1.2 and 1.6. Capsule: 0.75 sideways, between 0.6
    // and 1.0, and 1.85 lengthwise, so it ends at x = 6.85, between 6.3 and 7.2.
    const Case cases[] = {
        {{-5, 0, 0}, false},   {{-5, 0, 1.3f}, false},  // the turned box reaches 1.41 m
        {{-5, 0, 2.3f}, true}, {{0, 0, 0}, false},     {{0, 0, 1.2f}, false}, {{0, 0, 1.6f}, true},
        {{6.3f, 0, 0}, false}, {{5, 0, 0.6f}, false},  {{5, 0, 1.0f}, true},  {{7.2f, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world.SamplePosition(c.point, ext, p), c.walkable)
            << c.point.x << "," << c.point.z;
}

TEST(NavMeshWorld, BakedBytesRoundTripThroughBase64) {
    const NavMeshData data = navtest::Bake(navtest::WalledFloor());
    const std::string text = Base64::Encode(data.Serialize());

    Runtime rt;
    // A second world beside the runtime's own, so both meshes exist at once and can be compared.
    NavMeshWorld direct(rt);
    ASSERT_TRUE(direct.Load(data, "Direct"));
    NavMeshWorld& loaded = rt.Get<NavMeshWorld>();
    LogCapture log;
    ASSERT_TRUE(loaded.LoadFromBase64(text, "Level1 Variant"));
    EXPECT_TRUE(log.Errors().empty());

    EXPECT_GT(direct.TileCount(), 1);
    EXPECT_EQ(loaded.TileCount(), direct.TileCount());
    EXPECT_EQ(loaded.PolygonCount(), direct.PolygonCount());
    const dtNavMesh* a = direct.GetNavMesh();
    const dtNavMesh* b = loaded.GetNavMesh();
    for (int i = 0; i < a->getMaxTiles(); ++i) {
        const dtMeshTile* ta = a->getTile(i);
        const dtMeshTile* tb = b->getTile(i);
        // A slot without a header is empty; both meshes must fill the same slots.
        ASSERT_EQ(ta->header != nullptr, tb->header != nullptr);
        if (!ta->header) continue;
        EXPECT_EQ(ta->header->x, tb->header->x);
        EXPECT_EQ(ta->header->y, tb->header->y);
        // An ASSERT, because the loop below uses one mesh's count to index the vertices of both.
        ASSERT_EQ(ta->header->vertCount, tb->header->vertCount);
        // Three floats per vertex, compared exactly: the bytes must not lose any precision.
        for (int v = 0; v < 3 * ta->header->vertCount; ++v) EXPECT_EQ(ta->verts[v], tb->verts[v]);
    }
    std::string error;
    auto parsed = NavMeshData::Parse(*Base64::Decode(text), error);
    ASSERT_TRUE(parsed.has_value()) << error;
    // Parsing and writing again must give the very same text, so nothing is dropped or reordered
    // on the way.
    EXPECT_EQ(Base64::Encode(parsed->Serialize()), text);
}
