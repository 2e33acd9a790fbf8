/*
 * Derives one mission step's display from the game controller's mission list. Init ties the icon
 * to an object type and subscribes to onSetInstall; every refresh then counts the type's open
 * places, picks a mode and hands it to SetMode. Nothing is counted incrementally, so a refresh can
 * run at any time and give the right picture.
 */
#include "game/screens/MissionStepIcon.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/PlayerSettings.h"
#include "game/player/HoldableObjectType.h"

namespace game {

TIPTOE_COMPONENT(MissionStepIcon);

void MissionStepIcon::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onFuture", onFuture);
    v("onNow", onNow);
    v("onFinish", onFinish);
    v("countText", countText);
    v("iconImage", iconImage);
    v("animator", animator);
    v("myObjType", myObjType);
}

void MissionStepIcon::Init(const GameController::MissionEntry& mission) {
    myObjType = mission.type;
    if (myObjType && myObjType->icon && iconImage) iconImage->sprite = myObjType->icon;
    // Spelling out the delegate type selects the two-argument OnSetInstall from its overloads.
    // OnDestroy builds the same delegate again to remove it.
    if (GameController* gc = GameController::Instance())
        gc->onSetInstall.Add(
            engine::Delegate<void(HoldableObject*, bool)>(this, &MissionStepIcon::OnSetInstall));
    OnSetInstall();
}

void MissionStepIcon::OnSetInstall(HoldableObject*, bool) {
    OnSetInstall();
}

void MissionStepIcon::OnSetInstall() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // Stays 0 when the type has no entry, which then counts as finished. With 2 places open the
    // mode is now or future, depending on the controller's current step; with 0 it is finish.
    size_t open = 0;
    for (const auto& entry : gc->MissionDict)
        if (entry.type == myObjType) open = entry.places.size();
    if (countText) countText->SetText(std::to_string(open));
    ModeType mode = ModeType::finish;
    if (open > 0) mode = gc->GetCurrentStep() == myObjType ? ModeType::now : ModeType::future;
    SetMode(mode);
}

void MissionStepIcon::SetMode(ModeType modeType) {
    switch (modeType) {
        case ModeType::future:
            onFuture.Invoke();
            break;
        case ModeType::now:
            onNow.Invoke();
            break;
        case ModeType::finish:
            onFinish.Invoke();
            break;
    }
    // The hop and the dip are motion: players who asked for less see the colour change only.
    if ((!GetModeType || *GetModeType != modeType) && !PlayerSettings::ReducedMotion()) {
        if (animator && modeType == ModeType::now) animator->SetTrigger("Activate");
        // An icon whose very first refresh is already finished gets no trigger, as it has no
        // earlier mode to leave.
        if (animator && modeType == ModeType::finish && GetModeType)
            animator->SetTrigger("Disactivate");
    }
    // Stored last, because the test above compares against the previous mode, and stored under
    // reduced motion too.
    GetModeType = modeType;
}

void MissionStepIcon::OnDestroy() {
    if (GameController* gc = GameController::Instance())
        gc->onSetInstall.Remove(
            engine::Delegate<void(HoldableObject*, bool)>(this, &MissionStepIcon::OnSetInstall));
}

}  // namespace game
