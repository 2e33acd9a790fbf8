#pragma once

#include "engine/core/Component.h"

namespace game {

// The win card's stars arrive one after another, from the left: each pops up from nothing to a
// little past its size and settles. With reduced motion each fades in at its own size instead,
// at the same moments. The stars are the object's children; each gets a CanvasGroup for its
// fade when it has none. Runs on unscaled time from the moment the card is shown.
class StarsReveal : public engine::Behaviour {
public:
    float delay = 0.2f;       // seconds from the card's showing to the first star
    float interval = 0.18f;   // seconds between two stars
    float duration = 0.32f;   // seconds one star takes to arrive
    float overshoot = 1.25f;  // its largest size, as a factor of its own

    // Every star in place, at full size and opacity.
    bool IsDone() const;

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // How far star i has arrived at the current time: 0 not yet .. 1 in place.
    float Progress(int i) const;
    void Apply();

    float time_ = 0;
};

}  // namespace game
