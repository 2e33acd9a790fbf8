#pragma once

// A control that tints its target graphic by state and reports clicks. States follow the
// pointer: normal, highlighted (a mouse over it), pressed, selected (the last one tapped) and
// disabled (not interactable, itself or through a CanvasGroup). Subclasses extend the look by
// overriding DoStateTransition, which runs on every state change.

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;  // seconds of unscaled time
    void Reflect(FieldVisitor& v);
};

class Button : public Behaviour,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
    enum class Transition { None, ColorTint };

    bool IsInteractable() const;
    void SetInteractable(bool value);
    SelectionState CurrentState() const { return state_; }
    // Clicks the button as a tap would (nothing when it is not interactable).
    void Press();
    // Called by the UI system when the selection moves to or away from this button.
    void SetSelected(bool selected);

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    bool interactable = true;
    // A one-shot button (a panel's "Try again" or "Continue") acts on its first click only: a
    // second tap, a double tap, does nothing until the button's object is switched on again
    // (the panel shown anew).
    bool oneShot = false;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic;  // the graphic on the own object when not set
    ColorBlock colors;
    Reaction onClick;                 // configured in the screen's template
    CallbackList<> onClickListeners;  // code-side listeners, after onClick's calls

protected:
    // Applies the look of `state`; instant skips the fade. Runs on every state change.
    virtual void DoStateTransition(SelectionState state, bool instant);
    // The colour block's tint for a state.
    Color StateColor(SelectionState state) const;
    // Recomputes the state from the pointer and the interactable flags.
    void EvaluateAndTransition(bool instant);

private:
    SelectionState ComputeState() const;

    SelectionState state_ = SelectionState::Normal;
    bool hovered_ = false, pressed_ = false, selected_ = false;
    bool lastInteractable_ = true;
    bool spent_ = false;  // a one-shot button that has been clicked
};

}  // namespace engine

TIPTOE_ENUM(engine::Button::SelectionState, {"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2},
            {"Selected", 3}, {"Disabled", 4})
TIPTOE_ENUM(engine::Button::Transition, {"None", 0}, {"ColorTint", 1})
