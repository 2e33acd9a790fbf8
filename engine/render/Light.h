#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

// A directional light (the sun): it shines along its object's forward axis. The first enabled
// light with shadows casts them onto renderers that receive shadows.
class Light : public Behaviour {
public:
    enum class LightType { Directional };
    enum class LightShadows { None, Hard, Soft };

    void Reflect(FieldVisitor& v) override;

    LightType type = LightType::Directional;
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 0.8f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.6f;  // 0 = no darkening, 1 = only ambient light in shadow
};

}  // namespace engine

TIPTOE_ENUM(engine::Light::LightType, {"Directional", 0})
TIPTOE_ENUM(engine::Light::LightShadows, {"None", 0}, {"Hard", 1}, {"Soft", 2})
