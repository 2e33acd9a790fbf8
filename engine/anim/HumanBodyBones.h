#pragma once

#include "engine/core/Reflection.h"

namespace engine {

// The bones of a humanoid skeleton that game code can ask an Animator for by meaning rather
// than by name (a carried object rides the right lower arm, a hat sits on the head).
enum class HumanBodyBones {
    Hips = 0,
    LeftUpperLeg = 1,
    RightUpperLeg = 2,
    LeftLowerLeg = 3,
    RightLowerLeg = 4,
    LeftFoot = 5,
    RightFoot = 6,
    Spine = 7,
    Chest = 8,
    Neck = 9,
    Head = 10,
    LeftShoulder = 11,
    RightShoulder = 12,
    LeftUpperArm = 13,
    RightUpperArm = 14,
    LeftLowerArm = 15,
    RightLowerArm = 16,
    LeftHand = 17,
    RightHand = 18,
    LeftToes = 19,
    RightToes = 20,
    UpperChest = 21,
    LastBone = 22,
};

}  // namespace engine

TIPTOE_ENUM(engine::HumanBodyBones, {"Hips", 0}, {"LeftUpperLeg", 1}, {"RightUpperLeg", 2},
            {"LeftLowerLeg", 3}, {"RightLowerLeg", 4}, {"LeftFoot", 5}, {"RightFoot", 6},
            {"Spine", 7}, {"Chest", 8}, {"Neck", 9}, {"Head", 10}, {"LeftShoulder", 11},
            {"RightShoulder", 12}, {"LeftUpperArm", 13}, {"RightUpperArm", 14},
            {"LeftLowerArm", 15}, {"RightLowerArm", 16}, {"LeftHand", 17}, {"RightHand", 18},
            {"LeftToes", 19}, {"RightToes", 20}, {"UpperChest", 21})
