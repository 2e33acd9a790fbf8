/*
 * Turns pointer events, selection and interactability into one state per button, and taps into
 * click calls. Enter, exit, down and up each set or clear a flag and call EvaluateAndTransition,
 * which derives the state and starts a tint when it differs from state_. Clicks take their own
 * path: OnPointerClick calls Press, which does not touch those flags. Update polls for
 * interactability changes made outside the button.
 */
#include "engine/ui/Button.h"

#include "engine/core/Reflection.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

void ColorBlock::Reflect(FieldVisitor& v) {
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("selectedColor", selectedColor);
    v("disabledColor", disabledColor);
    v("colorMultiplier", colorMultiplier);
    v("fadeDuration", fadeDuration);
}

bool Button::IsInteractable() const {
    return interactable && GetSceneObject() && CanvasGroup::InteractableAbove(GetSceneObject());
}

// Clearing pressed_ keeps a button that is disabled in mid-press from coming back as Pressed when
// it is made interactable again.
void Button::SetInteractable(bool value) {
    interactable = value;
    if (!value) pressed_ = false;
    EvaluateAndTransition(false);
}

// The first match wins: a button that is pressed, selected and hovered is Pressed, turns Selected
// on release, and shows Highlighted only once it is deselected.
Button::SelectionState Button::ComputeState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (hovered_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Button::EvaluateAndTransition(bool instant) {
    SelectionState s = ComputeState();
    lastInteractable_ = IsInteractable();
    if (s == state_) return;
    state_ = s;
    // An inactive button records the state without showing it; OnEnable recomputes it and applies
    // the look.
    if (IsActiveAndEnabled()) DoStateTransition(s, instant);
}

Color Button::StateColor(SelectionState state) const {
    switch (state) {
        case SelectionState::Normal:
            return colors.normalColor;
        case SelectionState::Highlighted:
            return colors.highlightedColor;
        case SelectionState::Pressed:
            return colors.pressedColor;
        case SelectionState::Selected:
            return colors.selectedColor;
        case SelectionState::Disabled:
            return colors.disabledColor;
    }
    return colors.normalColor;
}

void Button::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint || !targetGraphic) return;
    targetGraphic->CrossFadeColor(StateColor(state) * colors.colorMultiplier,
                                  instant ? 0 : colors.fadeDuration, true, true);
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    if (oneShot) {
        if (spent_) return;
        // Set before the callbacks run, so a handler that calls Press again gets nothing. A press
        // on an inert button has returned earlier and does not use up the single click.
        spent_ = true;
    }
    onClick.Invoke();
    onClickListeners.Invoke();
}

void Button::SetSelected(bool selected) {
    selected_ = selected;
    EvaluateAndTransition(false);
}

void Button::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    EvaluateAndTransition(false);
}

void Button::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    EvaluateAndTransition(false);
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    EvaluateAndTransition(false);
}

// Not gated by IsInteractable, unlike OnPointerDown: a press must end even if the button became
// inert meanwhile.
void Button::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    EvaluateAndTransition(false);
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Button::OnEnable() {
    spent_ = false;
    state_ = ComputeState();
    lastInteractable_ = IsInteractable();
    // Called directly because EvaluateAndTransition skips a state equal to state_, which would
    // leave the graphic without its first tint.
    DoStateTransition(state_, true);
}

void Button::OnDisable() {
    // selected_ is kept, so a selected button returns as Selected when enabled again.
    hovered_ = pressed_ = false;
    state_ = SelectionState::Normal;
    DoStateTransition(state_, true);
}

// A CanvasGroup switched elsewhere changes interactability without telling the button.
void Button::Update() {
    if (IsInteractable() != lastInteractable_) EvaluateAndTransition(false);
}

void Button::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("interactable", interactable);
    v("oneShot", oneShot);
    v("transition", transition);
    v("targetGraphic", targetGraphic);
    v("colors", colors);
    v("onClick", onClick);
}

TIPTOE_COMPONENT(Button);

}  // namespace engine
