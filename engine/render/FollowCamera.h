#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/core/Ref.h"

namespace engine {

class Camera;
class Transform;

// Keeps the camera rig it sits on at `offset` (world axes) from the framed point, easing
// towards it with `smoothSpeed` (0 snaps), and, when `lookAtTarget`, turns it to look along
// -offset. A new target is jumped to at once rather than flown to.
//
// Without a room the framed point is the target moved by `lookAhead`. With a room (SetRoom)
// the rig frames the room instead, in the part of the view that the interface leaves free
// (between `coverTop` and `coverBottom`): it backs off along the offset until the whole width
// of the room shows, on any aspect, centres the room across, and follows the target along the
// room only where the room is deeper than the free band, keeping it `targetRow` up the band and
// never showing the void past the near or far wall. The room is taken to run along z, with the
// offset in the y-z plane (the camera looks along +z).
class FollowCamera : public Behaviour {
public:
    // Places the rig at its goal now.
    void Snap();
    // The room to frame: a world box (the level's floor and walls).
    void SetRoom(const Bounds& room);
    void ClearRoom() { hasRoom_ = false; }
    bool HasRoom() const { return hasRoom_; }
    const Bounds& Room() const { return room_; }
    // Where the rig goes for a target at this position, and the point it then frames.
    Vector3 GoalPosition(const Vector3& targetPosition) const;
    Vector3 FramedPoint(const Vector3& targetPosition) const;
    // GoalPosition as it would be in this room under these covers (pixels), whatever room and
    // covers are set now: for tools that check a level before the game runs it.
    Vector3 GoalPositionFor(const Bounds& room, float coverTop, float coverBottom,
                            const Vector3& targetPosition) const;
    // The distance from the framed point to the rig: |offset|, or more to fit a room's width.
    float FramingDistance(const Vector3& targetPosition) const;
    // True when the whole room fits in the free band, so the rig stands still.
    bool RoomFitsBand(const Vector3& targetPosition) const;
    void Reflect(FieldVisitor& v) override;
    void LateUpdate() override;

    Ref<Transform> target;
    Vector3 offset{0, 9, -7};
    // The framed point's offset from the target (world axes) when no room is set.
    Vector3 lookAhead{0, 0, 0};
    // Pixels of the view hidden at its top (the heads-up display) and bottom (the banner);
    // the UI system keeps them current.
    float coverTop = 0;
    float coverBottom = 0;
    // Share of the free band, from its bottom, the target is held at while followed.
    float targetRow = 0.4f;
    // Height above its feet that must stay in the free band (the player's head).
    float targetHeight = 2.2f;
    // World units kept in view beyond the room's walls.
    float roomMargin = 0.3f;
    // The farthest the rig backs off, as a multiple of |offset|.
    float maxDistanceScale = 4;
    float smoothSpeed = 6;
    bool lookAtTarget = true;

private:
    struct Frame {
        float distance = 0;
        float zMin = 0, zMax = 0;  // range of the framed point's z; zMin > zMax: it fits
        float zRow = 0;            // the framed point's z minus the target's on targetRow
    };
    // What a framing depends on besides the rig's own settings.
    struct Framing {
        Bounds room;
        float coverTop = 0, coverBottom = 0;
    };
    Framing Current() const;
    // The framing of the room at a rig distance, for a target standing at height y.
    Frame FrameAt(const Framing& k, float distance, float y) const;
    bool WidthFits(const Framing& k, const Frame& f, float y) const;
    // The framing at the least distance that fits the room's width, remembered for the inputs
    // it was worked out for: a search of some fifty framings, asked every frame on inputs that
    // rarely change.
    Frame RoomFrame(const Framing& k, float y) const;
    Frame SearchRoomFrame(const Framing& k, float y) const;
    Vector3 FramedIn(const Framing& k, const Frame& f, const Vector3& targetPosition) const;
    const Camera* ViewCamera() const;

    struct RoomFrameMemo {
        std::array<float, 20> inputs{};
        bool valid = false;
        Frame frame;
    };
    mutable RoomFrameMemo memo_;
    Transform* followed_ = nullptr;
    Bounds room_;
    bool hasRoom_ = false;
};

}  // namespace engine
