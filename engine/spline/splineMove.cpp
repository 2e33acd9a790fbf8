/*
 * Moves an object along the waypoints of a path at a set speed, on straight or curved stretches.
 * StartMove copies the path's points and starts a routine that hands Advance the distance to cover
 * each frame. Advance walks the current segment; at its end ArriveAt fires the callbacks, picks
 * the next waypoint by loop type and has BeginSegment sample the stretch to it. Callbacks may stop
 * or restart the movement, so each run carries a generation number and gives up once generation_
 * has moved on. The pause timer has a counter of its own that works the same way.
 */
#include "engine/spline/splineMove.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/spline/PathManager.h"

namespace engine {

namespace {
// A curved stretch becomes 16 chords between 17 samples; the object travels along the chords.
constexpr int kSamplesPerSegment = 16;

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents, which at p1 is (p2 -
// p0) / 2. Evenly spaced values 0, 1, 2, 3 give 1.5 at t = 0.5.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                   float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                   (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3);
}
}  // namespace

// One stretch of travel, as a polyline of samples with their running lengths.
struct splineMove::Segment {
    int from = 0, to = 0;  // waypoint indices; from == -1 while walking to the path
    // In travel order and at least two, since At starts from the pair 0 and 1.
    std::vector<Vector3> samples;
    std::vector<float> lengths;  // lengths[k]: distance from samples[0] to samples[k]
    float travelled = 0;

    float Length() const { return lengths.back(); }
    // Finds the chord that contains distance d and interpolates on it. With lengths {0, 3, 7} and
    // d = 5, k becomes 2 and f = (5 - 3) / 4 = 0.5. A chord of zero length takes f = 1, which
    // avoids dividing by zero. The direction is the chord itself, not normalised.
    Vector3 At(float d, Vector3* direction) const {
        size_t k = 1;
        while (k + 1 < samples.size() && lengths[k] < d) ++k;
        const float span = lengths[k] - lengths[k - 1];
        const float f = span > 0 ? math::Clamp01((d - lengths[k - 1]) / span) : 1.f;
        if (direction) *direction = samples[k] - samples[k - 1];
        return samples[k - 1] + (samples[k] - samples[k - 1]) * f;
    }
};

// Defined here because destroying segment_ needs the complete Segment type.
splineMove::splineMove() = default;
splineMove::~splineMove() = default;

void splineMove::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("pathContainer", pathContainer);
    v("onStart", onStart);
    v("moveToPath", moveToPath);
    v("reverse", reverse);
    v("startPoint", startPoint);
    v("speed", speed);
    v("loopType", loopType);
    v("pathType", pathType);
    v("orientToPath", orientToPath);
    v("events", events);
}

void splineMove::Start() {
    if (onStart) StartMove();
}

// Unlike Stop, this fires no onMoveStop and leaves paused_ as it was.
void splineMove::OnDisable() {
    // The routines stop with the component; the flags follow them.
    ++generation_;
    ++pauseGeneration_;
    moving_ = false;
}

int splineMove::WaypointCount() const {
    return pathContainer ? pathContainer->Count() : 0;
}

// moving_ alone is not enough: StartMove sets it on a switched-off object too, where no routine
// runs. A paused mover still counts as moving, because its routine keeps running.
bool splineMove::IsMoving() const {
    Runtime* rt = Runtime::Current();
    return moving_ && rt && rt->Routines().IsRunning(moveHandle_);
}

// Stops first, so onMoveStop fires even if nothing was moving. The new path is not started.
void splineMove::SetPath(PathManager* path) {
    Stop();
    pathContainer = path;
}

void splineMove::StartMove() {
    onMoveStart.Invoke();
    // A new start replaces any movement in progress, also when it finds no path.
    if (moveHandle_) StopRoutine(moveHandle_);
    moveHandle_ = {};
    ++generation_;
    moving_ = false;
    segment_.reset();
    // World positions are copied once, so waypoints that move later have no effect until the next
    // StartMove.
    points_ = pathContainer ? pathContainer->GetPathPoints() : std::vector<Vector3>{};
    if (points_.empty()) {
        // A mover without a path stands still by design (a watcher); a path without waypoints
        // is a broken level.
        if (pathContainer)
            Log::Error("splineMove on '" +
                       (GetSceneObject() ? GetSceneObject()->GetName() : std::string()) +
                       "': pathContainer: the path has no waypoints");
        return;
    }
    paused_ = false;
    const int n = static_cast<int>(points_.size());
    // With 4 points a startPoint of 9 becomes 3 and -1 becomes 0. The empty case has returned
    // above, so the range is valid.
    currentPoint_ = math::Clamp(startPoint, 0, n - 1);
    direction_ = reverse ? -1 : 1;
    moving_ = true;
    if (!IsActiveAndEnabled()) return;  // routines cannot run on a switched-off object
    moveHandle_ = StartRoutine(MoveRoutine(generation_));
}

// All state is cleared before onMoveStop fires, so a handler may call StartMove without having its
// new movement wiped. The object stays where it is.
void splineMove::Stop() {
    if (moveHandle_) StopRoutine(moveHandle_);
    if (pauseHandle_) StopRoutine(pauseHandle_);
    moveHandle_ = {};
    pauseHandle_ = {};
    ++generation_;
    ++pauseGeneration_;
    moving_ = false;
    paused_ = false;
    segment_.reset();
    onMoveStop.Invoke();
}

void splineMove::ResetToStart() {
    Stop();
    // Reads the path afresh instead of using points_, which may be unset or belong to an earlier
    // path. Only the position is reset, not the rotation.
    const std::vector<Vector3> points =
        pathContainer ? pathContainer->GetPathPoints() : std::vector<Vector3>{};
    if (points.empty()) return;
    currentPoint_ = math::Clamp(startPoint, 0, static_cast<int>(points.size()) - 1);
    GetTransform()->SetPosition(points[static_cast<size_t>(currentPoint_)]);
}

// A repeated Pause replaces the timer without firing onPause again: Pause(5) followed one second
// later by Pause(2) ends after three seconds in total. With zero or negative seconds, or on an
// inactive object, no timer starts and the pause lasts until Resume or a new start or stop.
void splineMove::Pause(float seconds) {
    if (pauseHandle_) StopRoutine(pauseHandle_);
    pauseHandle_ = {};
    ++pauseGeneration_;
    const bool was = paused_;
    paused_ = true;
    if (!was) onPause.Invoke();
    if (seconds > 0 && IsActiveAndEnabled())
        pauseHandle_ = StartRoutine(PauseTimer(seconds, pauseGeneration_));
}

void splineMove::Resume() {
    if (pauseHandle_) StopRoutine(pauseHandle_);
    pauseHandle_ = {};
    ++pauseGeneration_;
    if (!paused_) return;
    paused_ = false;
    onResume.Invoke();
}

Routine splineMove::PauseTimer(float seconds, int generation) {
    co_await Seconds(seconds);
    if (generation != pauseGeneration_) co_return;
    // Cleared first, since Resume would otherwise stop the very routine that is calling it.
    pauseHandle_ = {};
    Resume();
}

Routine splineMove::MoveRoutine(int generation) {
    const Vector3 here = GetTransform()->Position();
    const Vector3 start = points_[static_cast<size_t>(currentPoint_)];
    // Walks to the path in a straight line. Without moveToPath, or when already there, the object
    // is put on the start point and that counts as an arrival, so its callbacks fire before the
    // first frame of travel.
    if (moveToPath && math::Distance(here, start) > 1e-5f) {
        segment_ = std::make_unique<Segment>();
        segment_->from = -1;
        segment_->to = currentPoint_;
        segment_->samples = {here, start};
        segment_->lengths = {0, math::Distance(here, start)};
    } else {
        Place(start, Vector3(0));
        if (!ArriveAt(currentPoint_, generation)) co_return;
    }
    for (;;) {
        co_await NextFrame();
        // Checked after the wait and again after Advance, as either may have let other code stop
        // or restart the movement.
        if (generation != generation_) co_return;
        Advance(speed * Time::DeltaTime(), generation);
        if (generation != generation_ || !moving_) co_return;
    }
}

void splineMove::Advance(float distance, int generation) {
    // Coincident waypoints cost no distance: cap the arrivals so that a degenerate loop ends.
    int arrivals = 2 * static_cast<int>(points_.size()) + 2;
    // Distance left over at a waypoint carries into the next segment, so speed does not depend on
    // the frame rate: with 0.3 left and 0.5 to go, 0.2 is spent beyond the waypoint. A callback
    // that pauses ends the loop and the remainder is dropped.
    while (!paused_ && segment_ && distance > 0 && arrivals > 0) {
        Segment& s = *segment_;
        const float left = s.Length() - s.travelled;
        if (distance < left) {
            s.travelled += distance;
            Vector3 dir;
            Vector3 p = s.At(s.travelled, &dir);
            Place(p, dir);
            return;
        }
        distance -= left;
        Vector3 dir;
        // Only the last chord's direction is wanted here; the position comes from the waypoint
        // itself.
        s.At(s.Length(), &dir);
        Place(points_[static_cast<size_t>(s.to)], dir);
        --arrivals;
        // ArriveAt frees the segment s refers to, so s must not be used after this call.
        if (!ArriveAt(s.to, generation)) return;
    }
}

// Returns true only when a next segment has begun. False tells the callers to leave, because the
// movement ended or a callback replaced it.
bool splineMove::ArriveAt(int index, int generation) {
    currentPoint_ = index;
    segment_.reset();
    // The list may be shorter than the path; waypoints beyond it have no event.
    if (index < static_cast<int>(events.size())) events[static_cast<size_t>(index)].Invoke();
    if (generation != generation_) return false;
    onPointReached.Invoke(index);
    if (generation != generation_) return false;

    const int n = static_cast<int>(points_.size());
    int next = index + direction_;
    switch (loopType) {
        case LoopType::none:
            if (next < 0 || next >= n) {
                EndMovement();
                return false;
            }
            break;
        case LoopType::loop:
            if (n < 2) {
                EndMovement();
                return false;
            }
            // Adding n keeps the value non-negative in reverse: with 4 points, 3 going forward
            // leads to 0, and 0 going back leads to 3.
            next = (next + n) % n;
            break;
        case LoopType::pingPong:
            if (next < 0 || next >= n) {
                // At index 3 of 4 going forward, next is 4, so the direction flips and next
                // becomes 2. With a single waypoint both sides are out of range and the movement
                // ends.
                direction_ = -direction_;
                next = index + direction_;
                if (next < 0 || next >= n) {
                    EndMovement();
                    return false;
                }
            }
            break;
    }
    BeginSegment(index, next);
    return true;
}

void splineMove::EndMovement() {
    // Set before the callback, so a handler that calls StartMove keeps its new movement while the
    // old routine sees a newer generation and ends.
    moving_ = false;
    ++generation_;
    onMoveEnd.Invoke();
}

void splineMove::BeginSegment(int from, int to) {
    const int n = static_cast<int>(points_.size());
    // Neighbours beyond the ends: a loop wraps around, an open path mirrors the second point
    // through the end. Points 0 and 3 give -3 before the start.
    auto point = [&](int i) -> Vector3 {
        if (loopType == LoopType::loop) return points_[static_cast<size_t>((i % n + n) % n)];
        if (i < 0) return 2.f * points_[0] - points_[std::min(1, n - 1)];
        if (i >= n)
            return 2.f * points_[static_cast<size_t>(n - 1)] -
                   points_[static_cast<size_t>(std::max(n - 2, 0))];
        return points_[static_cast<size_t>(i)];
    };
    segment_ = std::make_unique<Segment>();
    Segment& s = *segment_;
    s.from = from;
    s.to = to;
    // The curve between two neighbours is the same both ways; only the sampling order flips.
    const bool forward =
        (to == from + 1) || (loopType == LoopType::loop && from == n - 1 && to == 0);
    // The lower end of the pair; on a loop's closing stretch the upper end wraps to point 0.
    const int ia = forward ? from : to, ib = ia + 1;
    // Going back from 2 to 1 uses points 0 to 3, just as going forward does. On a loop of 4, the
    // closing stretch from 3 to 0 uses 2, 3, 0, 1.
    const Vector3 p0 = point(ia - 1), p1 = point(ia), p2 = point(ib), p3 = point(ib + 1);
    const int samples = pathType == PathType::curved ? kSamplesPerSegment : 1;
    for (int k = 0; k <= samples; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(samples);
        Vector3 p =
            pathType == PathType::curved ? CatmullRom(p0, p1, p2, p3, t) : p1 + (p2 - p1) * t;
        s.samples.push_back(p);
    }
    // Pins the ends to the exact waypoints, free of rounding from the curve formula.
    s.samples.front() = p1;
    s.samples.back() = p2;
    // Must come before the lengths are summed, as they count from the start of travel.
    if (!forward) std::reverse(s.samples.begin(), s.samples.end());
    s.lengths.push_back(0);
    for (size_t k = 1; k < s.samples.size(); ++k)
        s.lengths.push_back(s.lengths.back() + math::Distance(s.samples[k - 1], s.samples[k]));
}

void splineMove::Place(const Vector3& position, const Vector3& direction) {
    Transform* t = GetTransform();
    t->SetPosition(position);
    // A direction of almost no length, such as the zero passed for the first placement, keeps the
    // current rotation.
    if (orientToPath && math::SqrMagnitude(direction) > 1e-12f)
        t->SetRotation(math::LookRotation(direction));
}

TIPTOE_COMPONENT(splineMove);

}  // namespace engine
