#include <gtest/gtest.h>

#include "../LevelGame.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/ui/RectTransform.h"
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

    // A narrow view that may not back off: the place, north of the player, is above it.
    auto* follow = camera->GetComponent<FollowCamera>();
    ASSERT_TRUE(follow);
    EXPECT_GT(follow->coverTop, 0.f) << "the heads-up display's band is not in view";
    follow->maxDistanceScale = 1;
    camera->fieldOfView = 12;
    g.Seconds(0.1f);
    ASSERT_TRUE(pointer->IsShown());
    EXPECT_EQ(pointer->Target(), place);
    const Vector2 at = pointer->ArrowScreenPosition();
    const float bandTop = camera->pixelHeight - follow->coverTop;
    EXPECT_GT(at.y, bandTop * 0.8f) << "at the top of what shows, not under the display";
    EXPECT_LT(at.y, bandTop);
    EXPECT_GT(at.x, 0.f);
    EXPECT_LT(at.x, float(camera->pixelWidth));
    // At least 48 px of arrowhead (82 % of its square) on the 540-wide screen, on a backdrop
    // under it, centred on it and larger.
    RectTransform* arrow = nullptr;
    RectTransform* backdrop = nullptr;
    Transform* t = pointer->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        auto* part = t->GetChild(i)->GetSceneObject()->GetComponent<RectTransform>();
        const std::string name = part->GetSceneObject()->GetName();
        if (name == "Arrow") arrow = part;
        if (name == "Backdrop") backdrop = part;
    }
    ASSERT_TRUE(arrow && backdrop);
    ASSERT_EQ(camera->pixelWidth, 540);
    EXPECT_TRUE(backdrop->GetSceneObject()->ActiveSelf());
    EXPECT_GE(arrow->ScreenRect().width * 0.82f, 48.f);
    EXPECT_GT(backdrop->ScreenRect().width, arrow->ScreenRect().width);
    EXPECT_LT(glm::distance(backdrop->ScreenRect().Center(), arrow->ScreenRect().Center()), 1.f);
    EXPECT_LT(backdrop->GetTransform()->GetSiblingIndex(),
              arrow->GetTransform()->GetSiblingIndex());

    place->SetInstalledObject(g.LooseObject());  // the level's only step is done
    g.Seconds(0.1f);
    EXPECT_FALSE(pointer->IsShown());
    EXPECT_FALSE(backdrop->GetSceneObject()->ActiveSelf());
}
