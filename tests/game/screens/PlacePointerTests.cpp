#include <gtest/gtest.h>

#include "../LevelGame.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/screens/PlacePointer.h"

using namespace engine;
using namespace game;
using namespace leveltest;

// The arrow shows only while the current step's open place is off the screen, at the edge
// towards it, and goes once no place of the step is open.
TEST(PlacePointer, PointsToTheOpenPlaceOnlyWhileItIsOffScreen) {
    LevelGame g(1);
    auto* pointer = FindObjectOfType<PlacePointer>();
    Camera* camera = Camera::Main();
    ASSERT_TRUE(pointer && camera);
    HoldableObject* place = nullptr;
    for (HoldableObject* o : FindObjectsOfType<HoldableObject>())
        if (o->IsMission()) place = o;
    ASSERT_TRUE(place);
    g.Seconds(0.2f);
    EXPECT_FALSE(pointer->IsShown()) << "the whole room is on the screen";

    camera->fieldOfView = 12;  // a narrow view: the place, north of the player, is above it
    g.Seconds(0.1f);
    ASSERT_TRUE(pointer->IsShown());
    EXPECT_EQ(pointer->Target(), place);
    const Vector2 at = pointer->ArrowScreenPosition();
    EXPECT_GT(at.y, camera->pixelHeight * 0.8f);
    EXPECT_LT(at.y, float(camera->pixelHeight));
    EXPECT_GT(at.x, 0.f);
    EXPECT_LT(at.x, float(camera->pixelWidth));

    place->SetInstalledObject(g.LooseObject());  // the level's only step is done
    g.Seconds(0.1f);
    EXPECT_FALSE(pointer->IsShown());
}
