#pragma once

// Moves its object along the waypoints of a PathManager at `speed` units per second of game
// time, on a smooth curve through them (Catmull-Rom) or straight from point to point.
//
// Notifications, in the order they happen:
//   onMoveStart      at the very beginning of every StartMove, before the path is checked
//   events[i]        when waypoint i is reached (editor calls, then code listeners), followed
//                    by onPointReached(i); the start point is reached at once unless
//                    `moveToPath` makes the object walk there first
//   onPause/onResume when the paused flag is set or cleared
//   onMoveEnd        when a path with loop type none has been walked to its end
//   onMoveStop       when Stop (or ResetToStart) ends the movement
// A handler that pauses the mover on a node halts it exactly there, in the same frame; the
// movement goes on from the frame after Resume. Waypoint indices are always those of the path
// container, also when walking in reverse.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"

namespace engine {

class PathManager;

class splineMove : public Behaviour {
public:
    enum class LoopType { none, loop, pingPong };
    enum class PathType { linear, curved };

    Ref<PathManager> pathContainer;
    bool onStart = false;     // StartMove when the component starts
    bool moveToPath = false;  // walk to the start point first instead of jumping there
    bool reverse = false;     // walk towards lower waypoint indices
    int startPoint = 0;
    float speed = 5;
    LoopType loopType = LoopType::none;
    PathType pathType = PathType::curved;
    bool orientToPath = false;  // turn the object along its direction of travel
    std::vector<Reaction> events;

    CallbackList<> onMoveStart;
    CallbackList<int> onPointReached;
    CallbackList<> onMoveEnd;
    CallbackList<> onMoveStop;
    CallbackList<> onPause;
    CallbackList<> onResume;

    void StartMove();
    // Ends the movement (and a timed pause) and raises onMoveStop.
    void Stop();
    // Stop, then place the object on the start point.
    void ResetToStart();
    // Halts the object where it is; with seconds > 0 it resumes by itself after that much game
    // time.
    void Pause(float seconds = 0);
    void Resume();
    bool IsPaused() const { return paused_; }
    bool IsMoving() const;
    void SetPath(PathManager* path);
    void ChangeSpeed(float value) { speed = value; }
    // The waypoint reached last.
    int GetCurrentPoint() const { return currentPoint_; }
    int WaypointCount() const;

    splineMove();
    ~splineMove() override;
    void Reflect(FieldVisitor& visitor) override;
    void Start() override;
    void OnDisable() override;

private:
    struct Segment;
    Routine MoveRoutine(int generation);
    Routine PauseTimer(float seconds, int generation);
    void Advance(float distance, int generation);
    // Returns false when the movement has ended (or was replaced by a handler).
    bool ArriveAt(int index, int generation);
    void BeginSegment(int from, int to);
    void Place(const Vector3& position, const Vector3& direction);
    void EndMovement();

    std::vector<Vector3> points_;
    std::unique_ptr<Segment> segment_;
    RoutineHandle moveHandle_;
    RoutineHandle pauseHandle_;
    int generation_ = 0;
    int pauseGeneration_ = 0;
    int currentPoint_ = 0;
    int direction_ = 1;
    bool paused_ = false;
    bool moving_ = false;
};

}  // namespace engine

TIPTOE_ENUM(engine::splineMove::LoopType, {"none", 0}, {"loop", 1}, {"pingPong", 2})
TIPTOE_ENUM(engine::splineMove::PathType, {"linear", 0}, {"curved", 1})
