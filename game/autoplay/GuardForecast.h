#pragma once

// What a player learns by watching the room for a while: where each guard's eye will be over
// the next seconds. Every guard of a level repeats itself (a camera sweeps, a watcher turns
// about on its schedule, a patrol walks its round and stands at its ends), so once a guard has
// been watched for a little more than one round, where it was one round ago is where it will be.
// The forecast samples each guard's eye ten times a second, finds the length of its round from
// what it saw and keeps that round; it follows the guard along it, and a guard that leaves it
// (a chase, an object carried back) it finds on it again once the guard is back. Until then, a
// guard is expected to keep moving and turning as it does now.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class CharacterAI;
class FieldOfViewVisualization;

class GuardForecast {
public:
    // Samples the guards when a tenth of a second has passed since the last sample.
    void Watch(double now);
    void Forget();
    // A guard's eye would see `point` `ahead` seconds from now, with some margin round its
    // cone (more for a guard whose round is not known yet).
    bool Seen(const engine::Vector3& point, float ahead) const;
    // Every guard's round is known (or it has not moved since it was first seen).
    bool Learned() const;
    // Seconds watched since the forecast was last forgotten.
    double Watched(double now) const { return samples_ ? now - since_ : 0; }

    struct Pose {
        float x = 0, z = 0, yaw = 0;
        bool looking = false;  // the cone is shown (hidden while the guard carries something)
    };
    // The smallest number of samples (a tenth of a second each) after which a guard's poses
    // repeat; 0 while they do not yet, or never moved.
    static int FindRound(const std::vector<Pose>& poses);
    // Where on its round (an index of `tour`) the guard's last poses put it; -1 for nowhere
    // or more than one place.
    static int FindPhase(const std::vector<Pose>& poses, const std::vector<Pose>& tour);

private:
    struct Guard {
        engine::Ref<CharacterAI> ai;
        engine::Ref<FieldOfViewVisualization> view;
        std::vector<Pose> poses;  // one a sample, oldest first
        std::vector<Pose> tour;   // one round, once it is known
        int phase = -1;           // where on its round it is now; -1 while unknown
        int checkIn = 0;          // samples until the round or the place on it is looked for
        bool moved = false;       // it moved or turned since it was first seen
    };

    Guard& Track(CharacterAI* ai);
    void Sample(Guard& guard);
    Pose Predict(const Guard& guard, float ahead) const;

    std::vector<Guard> guards_;
    double next_ = 0;
    double since_ = 0;
    int samples_ = 0;
};

}  // namespace game
