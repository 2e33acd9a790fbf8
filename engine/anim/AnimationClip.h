#pragma once

// Keyframed animation of a skeleton: per bone (a path of names below the animator's object,
// "Hips/Spine/Chest"; "" is the animator's own object) a list of local rotations and a list of
// local positions at times in seconds, and named events at times. Rotations are written as
// Euler degrees [x, y, z] or quaternions [x, y, z, w]. A clip is a data asset of its own
// (assets/Animations/Clips/Walk.json) or written inline in a controller; either way it is
// checked when loaded: a length above zero, key and event times inside it and in order.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

struct RotationKey {
    float time = 0;
    Quaternion value{1, 0, 0, 0};
    void Reflect(FieldVisitor& v) {
        v("time", time);
        v("value", value);
    }
};

struct PositionKey {
    float time = 0;
    Vector3 value{0, 0, 0};
    void Reflect(FieldVisitor& v) {
        v("time", time);
        v("value", value);
    }
};

struct BoneTrack {
    std::string path;
    std::vector<RotationKey> rotation;
    std::vector<PositionKey> position;
    void Reflect(FieldVisitor& v) {
        v("path", path);
        v("rotation", rotation);
        v("position", position);
    }
};

struct AnimationEvent {
    float time = 0;
    std::string name;
    void Reflect(FieldVisitor& v) {
        v("time", time);
        v("name", name);
    }
};

class AnimationClip : public Asset {
public:
    // Linear: straight between keys. Smooth: a curve through the keys (Catmull-Rom), which
    // keeps a gait from jerking at every key.
    enum class Interpolation { Linear = 0, Smooth = 1 };

    float length = 1;
    bool loop = false;
    Interpolation interpolation = Interpolation::Smooth;
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEvent> events;

    void Reflect(FieldVisitor& v) override;

    // Throws AssetError naming `file` and `where` (the field path of the clip) on the first fault.
    void Validate(const std::string& file, const std::string& where) const;

    // Clip-local time of an unwrapped play time: wraps for looping clips, holds the last pose
    // of the others.
    float LocalTime(double playTime) const;
    Quaternion SampleRotation(const BoneTrack& track, float localTime) const;
    Vector3 SamplePosition(const BoneTrack& track, float localTime) const;

    // The events passed when play time moves from `from` to `to` (from <= to, unwrapped
    // seconds), in time order: an event at time e fires for every pass with from <= e < to,
    // so each pass of a looping clip fires it once, however large the step.
    void CollectEvents(double from, double to, std::vector<const AnimationEvent*>& out) const;

    // Loads a clip file (the loader Resources uses for AnimationClip).
    static std::shared_ptr<Asset> LoadFile(const std::string& file);
};

}  // namespace engine

TIPTOE_ENUM(engine::AnimationClip::Interpolation, {"Linear", 0}, {"Smooth", 1})
