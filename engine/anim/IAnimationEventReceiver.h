#pragma once

#include <string>

namespace engine {

// Implemented by components that want the named events of the animation clips played by an
// Animator on the same object. Events arrive in the animate phase of the frame, after the pose
// of that frame has been applied, so a handler sees the skeleton at the event's moment.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& name) = 0;
};

}  // namespace engine
