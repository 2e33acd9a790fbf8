#pragma once

// Starts the attribution service when the scene starts: production environment, info log
// level, sending in the background, on an "Adjust" scene object of its own.

#include <string>

#include "engine/core/Component.h"

namespace game {

class AdjustInitializer : public engine::Behaviour {
public:
    std::string iosToken;
    std::string androidToken;

    void InitAdjust(const std::string& token);

    void Reflect(engine::FieldVisitor& v) override;
    // Starts with the Android token (the iOS token serves iOS builds only).
    void Start() override;
};

}  // namespace game
