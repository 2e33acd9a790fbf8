#pragma once

// Pointer events of the user interface. A component receives a kind of event by deriving from
// its handler interface; the UI system sends each event to the first object, from the tapped
// graphic up through its parents, that has a component with that interface.

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

// One pointer (the mouse, or one finger) as the handlers see it. Positions are in screen
// pixels with the origin at the bottom left.
struct PointerEventData {
    int pointerId = 0;  // -1 the mouse, 0.. fingers
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};
    Vector2 delta{0, 0};                  // movement since the last event of this pointer
    SceneObject* pointerEnter = nullptr;  // the object under the pointer
    SceneObject* pointerPress = nullptr;  // the object that took the press
    SceneObject* pointerDrag = nullptr;   // the object that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
    // A press handler may clear this so that its drag starts with the first movement.
    bool useDragThreshold = true;
    int clickCount = 0;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
// A touch area whose presses belong to the world as well (the joystick: a thumb lifted there
// still picks up or puts down). Every other graphic that takes taps keeps them for the UI.
class IWorldTouchArea {
public:
    virtual ~IWorldTouchArea() = default;
};

}  // namespace engine
