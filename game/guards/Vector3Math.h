#pragma once

// First-order intercept aiming: where to aim so that something moving at a fixed speed meets
// a target that keeps its velocity. A time of 0 means "aim at the target as it stands": the
// answer whenever no meeting exists (a target standing still, one running away too fast, one
// crossing the line of sight at exactly the shot's speed).

#include "engine/core/Math.h"

namespace game {

class Vector3Math {
public:
    static engine::Vector3 FirstOrderIntercept(const engine::Vector3& shooterPosition,
                                               const engine::Vector3& shooterVelocity,
                                               float shotSpeed,
                                               const engine::Vector3& targetPosition,
                                               const engine::Vector3& targetVelocity);
    // Seconds until the meeting, never negative; 0 when there is none.
    static float FirstOrderInterceptTime(float shotSpeed,
                                         const engine::Vector3& targetRelativePosition,
                                         const engine::Vector3& targetRelativeVelocity);
    // The intercept for a mover standing at `position`; `interseptionExist` tells whether the
    // point leads the target by more than 0.1.
    static engine::Vector3 GetInterceptPoint(const engine::Vector3& position, float moveSpeed,
                                             const engine::Vector3& targetPosition,
                                             const engine::Vector3& targetVelocity,
                                             bool& interseptionExist);
    static engine::Vector3 GetInterceptPoint(const engine::Vector3& position, float moveSpeed,
                                             const engine::Vector3& targetPosition,
                                             const engine::Vector3& targetVelocity);
};

}  // namespace game
