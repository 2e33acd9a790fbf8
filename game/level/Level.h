#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

class HoldableObjectType;

// An invalid Base64 text in a level's navigation bytes.
class LevelDataFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The component at the root of every level template: its mission steps, in the order they
// must be completed, and its baked navigation as Base64 text.
class Level : public engine::Behaviour {
public:
    std::vector<std::shared_ptr<HoldableObjectType>> steps;
    std::string bytes;

    // Empty for empty `bytes`; throws LevelDataFormatError when `bytes` is not Base64.
    std::vector<std::uint8_t> Data() const;

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
