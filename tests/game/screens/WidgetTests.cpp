/*
 * Exercises the small screen widgets one at a time, each in a fresh Runtime holding just the
 * objects it needs. Layout widgets are checked by building a canvas with known sizes, running the
 * layout and comparing the resulting rectangles. Animated ones are stepped through frames while
 * their tint, alpha or position is sampled, and event-driven ones are triggered through the bus,
 * the pointer or a direct call. Several tests depend on the order of setup: fields are filled
 * before the object joins the scene, and layout is forced before anything measures it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/PlayerSettings.h"
#include "game/level/GameController.h"
#include "game/player/Character.h"
#include "game/player/JoystickMover.h"
#include "game/screens/AdaptIphoneX.h"
#include "game/screens/ButtonSound.h"
#include "game/screens/ExtendedButton.h"
#include "game/screens/GridScalar.h"
#include "game/screens/LayoutGroupLine.h"
#include "game/screens/LayoutGroupSizeController.h"
#include "game/screens/OptionsPanel.h"
#include "game/screens/PanelAnimation.h"
#include "game/screens/ReducedMotionFade.h"
#include "game/screens/ScreenOverlay.h"
#include "game/screens/TextSwitcher.h"
#include "tests/support/Frame.h"
#include "tests/support/WavFile.h"

using namespace engine;
using namespace game;

namespace {

// The screen size is set before the canvas is created, so the canvas begins with the size the test
// asks for.
Canvas* MakeCanvas(Runtime& rt, int w, int h) {
    rt.Get<UISystem>().SetScreenSize(w, h);
    return SceneObject::Create("Canvas")->AddComponent<Canvas>();
}

// Inside this helper rt is the new RectTransform, not the Runtime as in the tests.
RectTransform* MakeRect(const char* name, Transform* parent, Vector2 size) {
    auto* rt = SceneObject::Create(name, parent)->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    return rt;
}
}  // namespace

TEST(TextSwitcher, ShowsTheFirstTextWhenCreatedThenCycles) {
    Runtime rt;
    // Building the label detached lets textList be filled before the switcher starts. Adoption
    // then shows the first entry without any Switch call.
    auto object = SceneObject::CreateDetached("label");
    auto* text = object->AddComponent<Text>();
    auto* switcher = object->AddComponent<TextSwitcher>();
    switcher->textList = {"x", "y", "z"};
    SceneObject* live = object.get();
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(object));
    rt.GetScene().AdoptRoots(std::move(roots));
    EXPECT_EQ(text->text, "x");
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        // Switch moves on first and shows afterwards, so three calls from "x" give "y", "z" and,
        // after wrapping, "x".
        switcher->Switch();
        shown.push_back(text->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"y", "z", "x"}));
    // An emptied list, or an index left out of range, never reads past the list.
    switcher->index = 7;
    // With three entries, a plain remainder of (7 + 1) % 3 = 2 would show "z"; the expected text
    // is "x".
    switcher->Switch();
    EXPECT_EQ(text->text, "x");
    switcher->textList.clear();
    // With nothing to show, the label keeps its last text.
    switcher->Switch();
    EXPECT_EQ(text->text, "x");
    (void)live;
}

TEST(OptionsPanel, SwitchShowsThenHides) {
    Runtime rt;
    auto* o = SceneObject::Create("options");
    auto* panel = o->AddComponent<OptionsPanel>();
    panel->anim = o->AddComponent<Animator>();
    // No frame is stepped between the two switches, so the animator has no chance to consume
    // "Show" before the hide arrives.
    panel->Switch();
    EXPECT_TRUE(panel->IsShowing);
    EXPECT_TRUE(panel->anim->GetBool("Show"));
    EXPECT_FALSE(panel->anim->GetBool("Hide"));
    panel->Switch();
    EXPECT_FALSE(panel->IsShowing);
    EXPECT_TRUE(panel->anim->GetBool("Hide"));
    // The unconsumed "Show" of a quick double tap does not replay after the hide.
    EXPECT_FALSE(panel->anim->GetBool("Show"));
}

// With reduced motion the sheet fades in where it will stay instead of sliding, and the
// panels only fade, never grow.
TEST(OptionsPanel, WithReducedMotionTheSheetFadesInPlaceAndPanelsDoNotGrow) {
    Runtime rt;
    // The preference is written before the panels exist, so they find reduced motion on whenever
    // they read it.
    rt.GetPrefs().SetInt(PlayerSettings::kReducedMotion, 1);
    auto* o = SceneObject::Create("options");
    auto* panel = o->AddComponent<OptionsPanel>();
    // No animator is set on this panel; Switch works through the fade alone.
    panel->fade = o->AddComponent<ReducedMotionFade>();
    SceneObject* sheetObject = SceneObject::Create("Sheet", o->GetTransform());
    auto* sheet = sheetObject->AddComponent<RectTransform>();
    auto* group = sheetObject->AddComponent<CanvasGroup>();
    panel->fade->target = sheet;
    panel->fade->group = group;
    // This is the sheet's hidden place, far below the screen. The fade must remember it, because
    // hiding brings the sheet back to exactly this y.
    sheet->SetAnchoredPosition({0, -3000});
    rt.Step(1 / 60.f);
    EXPECT_EQ(sheet->AnchoredPosition().y, -3000);
    panel->Switch();
    // The sheet jumps to its final place at once and only its alpha takes time. After 0.1 s it is
    // about halfway (a linear 0.2 s fade would stand at 0.5), and after 0.3 s it is complete.
    rt.Step(0.1f);
    EXPECT_EQ(sheet->AnchoredPosition().y, 0);
    EXPECT_GT(group->alpha, 0.3f);
    EXPECT_LT(group->alpha, 0.7f);
    rt.Step(0.2f);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    // Hiding runs in the other order: alpha goes down first and the sheet moves away once it is
    // invisible. Moving it sooner would cut the fade short.
    panel->Switch();
    rt.Step(0.1f);
    EXPECT_EQ(sheet->AnchoredPosition().y, 0);  // still fading out where it is
    rt.Step(0.2f);
    EXPECT_EQ(sheet->AnchoredPosition().y, -3000);
    EXPECT_FLOAT_EQ(group->alpha, 0);

    // A growing panel would still be below full scale after 0.1 s. The CanvasGroup read below was
    // not added by the test, so PanelAnimation has to provide it.
    auto* card = SceneObject::Create("card")->AddComponent<PanelAnimation>();
    rt.Step(0.1f);
    EXPECT_EQ(card->GetTransform()->LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_LT(card->GetComponent<CanvasGroup>()->alpha, 1);
}

TEST(LayoutGroupSizeController, ChildrenKeepTheirRatioAndShrinkWhenTheyDoNotFit) {
    // The ignore list holds child indexes, and expected is the size of each child not in that
    // list.
    struct Case {
        int children;
        std::vector<int> ignore;
        float spacing;
        Vector2 expected;
    };
    // The row is 400 wide and each child starts 100 square. One factor scales both sides: five
    // children need 500, so the factor is 400 / 500 = 0.8 and the height drops to 80 as well. In
    // the spacing case four children have three gaps, but four are subtracted, giving 90 and not
    // 92.5.
    const Case cases[] = {
        {3, {}, 0, {100, 100}},  // E = 400 is not below 300
        {5, {}, 0, {80, 80}},    // 400 shared by five
        {5, {0}, 0, {75, 75}},   // the ignored 100-wide child leaves 300 for four
        {4, {}, 10, {90, 90}},   // spacing counted once per child: (400 - 40) / 4
        {0, {}, 0, {0, 0}},      // nothing to size
    };
    for (const Case& c : cases) {
        Runtime rt;
        Canvas* canvas = MakeCanvas(rt, 1080, 1920);
        RectTransform* row = MakeRect("row", canvas->GetTransform(), {400, 100});
        auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
        group->spacing = c.spacing;
        auto* controller = row->GetSceneObject()->AddComponent<LayoutGroupSizeController>();
        controller->ignoreIndexes = c.ignore;
        // With updates off, the explicit Adapt call below is what produces the sizes being
        // checked.
        controller->adaptInUpdate = false;
        std::vector<RectTransform*> kids;
        for (int i = 0; i < c.children; ++i)
            kids.push_back(MakeRect("icon", row->GetTransform(), {100, 100}));
        controller->Adapt();
        for (int i = 0; i < c.children; ++i) {
            // Ignored children are passed over, as expected describes the others. With no children
            // the loop checks nothing, and the case just shows that Adapt copes with an empty row.
            if (std::find(c.ignore.begin(), c.ignore.end(), i) != c.ignore.end()) continue;
            EXPECT_FLOAT_EQ(kids[i]->sizeDelta.x, c.expected.x) << c.children << " children";
            EXPECT_FLOAT_EQ(kids[i]->sizeDelta.y, c.expected.y) << c.children << " children";
        }
    }
}

TEST(LayoutGroupSizeController, LeavesAColumnAlone) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* column = MakeRect("column", canvas->GetTransform(), {400, 100});
    column->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    auto* controller = column->GetSceneObject()->AddComponent<LayoutGroupSizeController>();
    // The unequal sides make a change on either axis visible, including one that forces the icon
    // square.
    RectTransform* kid = MakeRect("icon", column->GetTransform(), {30, 40});
    controller->Adapt();
    EXPECT_FLOAT_EQ(kid->sizeDelta.x, 30);
    EXPECT_FLOAT_EQ(kid->sizeDelta.y, 40);
}

TEST(GridScalar, CellsAreSquaresOfTheRowHeight) {
    // The cell side is the height left after padding and gaps, divided by the rows: 200 / 20 = 10,
    // (200 - 2 * 10) / 20 = 9, and (210 - 1 * 10) / 2 = 100. There is one gap fewer than there are
    // rows.
    struct Case {
        float height;
        int padding;
        float spacingY;
        int rows;
        float cell;
    };
    for (Case c : {Case{200, 0, 0, 20, 10}, {200, 10, 0, 20, 9}, {210, 0, 10, 2, 100}}) {
        Runtime rt;
        Canvas* canvas = MakeCanvas(rt, 1080, 1920);
        RectTransform* area = MakeRect("grid", canvas->GetTransform(), {500, c.height});
        auto* grid = area->GetSceneObject()->AddComponent<GridScalar>();
        grid->padding.top = grid->padding.bottom = c.padding;
        grid->spacing.y = c.spacingY;
        grid->RowCount = c.rows;
        grid->ColumnCount = 3;
        // Three columns and four children put the last one in a second row.
        for (int i = 0; i < 4; ++i) MakeRect("cell", area->GetTransform(), {1, 1});
        // This runs the layout immediately, so the cell sizes can be read without stepping a
        // frame.
        rt.Get<UISystem>().ForceUpdateCanvases();
        EXPECT_FLOAT_EQ(grid->cellSize.x, c.cell);
        EXPECT_FLOAT_EQ(grid->cellSize.y, c.cell);
        EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
        EXPECT_EQ(grid->constraintCount, 3);
        auto* fourth =
            area->GetTransform()->GetChild(3)->GetSceneObject()->GetComponent<RectTransform>();
        EXPECT_FLOAT_EQ(fourth->Size().y, c.cell);  // the standard grid ran with the new cells
    }
}

TEST(LayoutGroupLine, SpansFromTheFirstToTheLastIcon) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* row = MakeRect("row", canvas->GetTransform(), {600, 100});
    auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 50;
    // Forced expansion would spread the icons over the 600 units; without it they stay 150 apart,
    // which the expected length relies on.
    group->childForceExpandWidth = false;
    RectTransform* line = MakeRect("line", canvas->GetTransform(), {999, 8});
    auto* joiner = line->GetSceneObject()->AddComponent<LayoutGroupLine>();
    joiner->group = group;
    // The line starts 999 wide, so reaching 0 proves that the joiner has set the width.
    MakeRect("a", row->GetTransform(), {100, 100});
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(line->sizeDelta.x, 0);  // one icon: no line
    for (const char* n : {"b", "c"}) MakeRect(n, row->GetTransform(), {100, 100});
    // The new icons must be laid out before the step, or the joiner could measure them at
    // positions they are about to leave.
    rt.Get<UISystem>().ForceUpdateCanvases();
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(line->sizeDelta.x, 300);  // two steps of 100 + 50
    // Only the length belongs to the joiner; the thickness given at creation stays.
    EXPECT_FLOAT_EQ(line->sizeDelta.y, 8);
}

TEST(ExtendedButton, AFrozenButtonKeepsItsDisabledTintWhilePressed) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    // The button is assembled detached with both children, so that they are already below it when
    // it starts and collects its graphics.
    auto object = SceneObject::CreateDetached("unlock");
    object->AddComponent<RectTransform>()->sizeDelta = {300, 120};
    object->AddComponent<Image>();
    auto icon = SceneObject::CreateDetached("icon");
    icon->AddComponent<RectTransform>();
    auto* iconImage = icon->AddComponent<Image>();
    auto label = SceneObject::CreateDetached("price");
    label->AddComponent<RectTransform>();
    auto* price = label->AddComponent<Text>();
    auto* button = object->AddComponent<ExtendedButton>();
    object->AdoptChild(std::move(icon));
    object->AdoptChild(std::move(label));
    // Ownership moves to the scene on the next line, so a plain pointer is kept for finding the
    // button's rectangle later.
    SceneObject* live = object.get();
    rt.GetScene().Adopt(std::move(object), canvas->GetTransform());
    rt.Step(kDt);
    ASSERT_EQ(button->allGraphic.size(), 2u);  // icon and price, not the button's own background

    button->SetTurnedOffColor();
    // Ten frames let a gradual tint change finish before the colours are compared.
    for (int i = 0; i < 10; ++i) rt.Step(kDt);
    const Color off = button->colors.disabledColor;
    EXPECT_EQ(iconImage->CurrentTint(), off);
    EXPECT_EQ(price->CurrentTint(), off);
    const auto centre = live->GetComponent<RectTransform>()->ScreenRect().Center();
    // A real pointer press is used so the button goes through its own state change. It must reach
    // Pressed, yet the graphics must not take the pressed tint.
    rt.Get<UISystem>().PointerDown(0, centre);
    for (int i = 0; i < 10; ++i) rt.Step(kDt);
    EXPECT_EQ(button->CurrentState(), Button::SelectionState::Pressed);
    EXPECT_EQ(iconImage->CurrentTint(), off);
    EXPECT_EQ(price->CurrentTint(), off);
    rt.Get<UISystem>().PointerUp(0, centre);

    // The pointer is already up, so leaving the frozen look brings back the tint of whatever state
    // the button is in now.
    button->SetNormalColor();
    for (int i = 0; i < 10; ++i) rt.Step(kDt);
    EXPECT_NE(iconImage->CurrentTint(), off);  // the look of the current state comes back
}

TEST(ScreenOverlay, FollowsTheNewPlayerOfEveryLevel) {
    Runtime rt;
    auto* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* gc = SceneObject::Create("gc")->AddComponent<GameController>();
    auto* o = SceneObject::Create("overlay");
    auto* anim = o->AddComponent<Animator>();
    auto* overlay = o->AddComponent<ScreenOverlay>();
    overlay->anim = anim;
    int activations = 0;
    overlay->onActivate.AddListener({[&] { ++activations; }});
    // The JoystickMover is what the GetComponent<CharacterMover> calls below find, since it is a
    // kind of CharacterMover.
    auto makePlayer = [] {
        auto* p = SceneObject::Create("player");
        auto* c = p->AddComponent<Character>();
        p->AddComponent<JoystickMover>();
        return c;
    };
    Character* first = makePlayer();
    // The overlay finds the player through the controller, so the mover has to be set before the
    // level is announced.
    gc->CurrentCharacterMover = first->GetComponent<CharacterMover>();
    bus->InvokeEvent("OnLevelLoaded");
    first->onKnockDown.Invoke();
    EXPECT_TRUE(anim->GetBool("Active"));
    EXPECT_EQ(activations, 1);
    // The level is reloaded while the player lies on the floor: the new player stands.
    Character* second = makePlayer();
    // The first player is not destroyed, so its event could still reach the overlay unless the new
    // level disconnects it.
    gc->CurrentCharacterMover = second->GetComponent<CharacterMover>();
    bus->InvokeEvent("OnLevelLoaded");
    bus->InvokeEvent("OnLevelLoaded");  // a second announcement connects nothing twice
    EXPECT_FALSE(anim->GetBool("Active"));
    first->onKnockDown.Invoke();  // the old player no longer drives the overlay
    EXPECT_EQ(activations, 1);
    // Had the repeated announcement connected the player twice, this one knock-down would bring
    // the count to 3.
    second->onKnockDown.Invoke();
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(anim->GetBool("Active"));
    second->onOutFromKnockDown.Invoke();
    EXPECT_FALSE(anim->GetBool("Active"));
}

// The knock-down vignette fades in from nothing over fadeInTime, no band sliding in with a hard
// edge, and fades out again when the player stands up.
TEST(ScreenOverlay, TheVignetteFadesInAndOut) {
    Runtime rt;
    SceneObject::Create("bus")->AddComponent<EventManager>();
    Canvas* canvas = MakeCanvas(rt, 540, 960);
    auto* o = MakeRect("overlay", canvas->GetTransform(), {0, 0})->GetSceneObject();
    auto* vignette = MakeRect("Vignette", o->GetTransform(), {540, 960})
                         ->GetSceneObject()
                         ->AddComponent<Image>();
    auto* overlay = o->AddComponent<ScreenOverlay>();
    overlay->vignette = vignette;
    overlay->fadeInTime = 0.25f;
    overlay->fadeOutTime = 0.4f;
    // The first frame, before any activation, must already leave the vignette fully transparent.
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(vignette->CurrentTint().a, 0);
    overlay->Activate();
    std::vector<float> alphas;
    // Twenty frames last about 0.33 s, longer than the 0.25 s fade, so the last sample must be 1.
    // alphas[3] is taken after four frames, about 0.067 s, where a linear fade would stand near
    // 0.27.
    for (int i = 0; i < 20; ++i) {
        rt.Step(1 / 60.f);
        alphas.push_back(vignette->CurrentTint().a);
    }
    EXPECT_GT(alphas[3], 0.05f);
    EXPECT_LT(alphas[3], 0.5f) << "a fade, not a jump";
    // Sorted samples mean the alpha never dips on its way up.
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    EXPECT_FLOAT_EQ(alphas.back(), 1);
    overlay->Disactivate();
    // Thirty frames are 0.5 s, enough for the 0.4 s fade-out.
    for (int i = 0; i < 30; ++i) rt.Step(1 / 60.f);
    EXPECT_FLOAT_EQ(vignette->CurrentTint().a, 0);
}

// A panel under a SafeArea on a tall phone stays clear of its notch and home bar; the debug
// notch of its own is a fraction of the screen's height, mirrored by a panel that copies it.
TEST(AdaptIphoneX, SitsInsideTheSafeAreaAndCutsADebugNotch) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 2400);
    UISystem& ui = rt.Get<UISystem>();
    // No insets have been set yet, so these come from the tall shape of the screen.
    const SafeAreaInsets phone = ui.Insets();
    EXPECT_GT(phone.top, 0);
    EXPECT_GT(phone.bottom, 0);
    RectTransform* safe = MakeRect("safe", canvas->GetTransform(), {0, 0});
    safe->GetSceneObject()->AddComponent<SafeArea>();
    RectTransform* content = MakeRect("content", safe->GetTransform(), {0, 0});
    content->anchorMin = {0, 0};
    content->anchorMax = {1, 1};
    // The content starts with a gap of its own at the top. Its top edge must still end exactly at
    // the inset, so AdaptIphoneX has to replace this offset and not add to it.
    content->SetOffsetMax({0, -30});
    auto* adapt = content->GetSceneObject()->AddComponent<AdaptIphoneX>();
    rt.Step(kDt);
    // The step lets the components adapt; the layout is then brought up to date before the
    // rectangle is read.
    ui.ForceUpdateCanvases();
    const Rect r = content->ScreenRect();
    EXPECT_NEAR(r.yMin(), phone.bottom, 0.5f);
    EXPECT_NEAR(r.yMax(), 2400 - phone.top, 0.5f);

    adapt->isDebug = true;
    // The fraction is taken of the canvas height and lowers the top edge: a canvas 2400 units high
    // would give an offset of -120.
    adapt->monoBrov = 0.05f;
    adapt->Adapt();
    EXPECT_NEAR(content->OffsetMax().y, -0.05f * canvas->GetRectTransform()->Size().y, 0.01f);
    RectTransform* bottomBar = MakeRect("bar", safe->GetTransform(), {0, 0});
    auto* mirror = bottomBar->GetSceneObject()->AddComponent<AdaptIphoneX>();
    // Copying takes the debug flag as it is but turns the sign of the fraction, 0.05 becoming
    // -0.05.
    mirror->getInfoFrom = adapt;
    mirror->Adapt();
    EXPECT_FLOAT_EQ(mirror->monoBrov, -0.05f);
    EXPECT_TRUE(mirror->isDebug);

    // A 9:16 window has no insets of its own; insets the platform sets win over the guess.
    ui.SetScreenSize(1080, 1920);
    EXPECT_EQ(ui.Insets().top, 0);
    ui.SetScreenSize(1080, 2400);
    // The tall screen alone would give a guessed top inset again; the explicit 10 replaces it.
    ui.SetSafeAreaInsets({.left = 0, .right = 0, .top = 10, .bottom = 0});
    EXPECT_EQ(ui.Insets().top, 10);
}

TEST(ButtonSound, ClicksPlayTheButtonSoundOnlyWhenThereIsAnAudioManager) {
    const std::string dir = ::testing::TempDir() + "/button_sound";
    // The directory serves as the asset root, so the clip is later loaded as "Sounds/Click",
    // relative to it and without the extension.
    std::filesystem::create_directories(dir + "/Sounds");
    testsupport::WriteWav(dir + "/Sounds/Click.wav", 0.2f);
    Runtime rt({.assetsDir = dir, .dataDir = dir});
    auto* o = SceneObject::Create("button");
    o->AddComponent<Image>();
    auto* button = o->AddComponent<Button>();
    o->AddComponent<ButtonSound>();
    // Plays are counted against this starting value, so sounds played earlier do not matter.
    const int before = rt.Get<AudioSystem>().PlayCount();
    button->Press();  // no audio manager yet: silence, and nothing breaks
    EXPECT_EQ(rt.Get<AudioSystem>().PlayCount(), before);

    auto* audio = SceneObject::Create("audio");
    auto* source = audio->AddComponent<AudioSource>();
    // A source that plays by itself on waking could add to the count.
    source->playOnAwake = false;
    auto* manager = audio->AddComponent<AudioManager>();
    manager->audioSourceSounds = source;
    manager->buttonClip = Resources::Load<AudioClip>("Sounds/Click");
    // Init comes after the source and the clip are assigned, so the manager has both when it sets
    // itself up.
    manager->Init();
    button->Press();
    // The second press follows in the same frame and must count as a play of its own.
    button->Press();
    EXPECT_EQ(rt.Get<AudioSystem>().PlayCount(), before + 2);
}
