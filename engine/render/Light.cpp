#include "engine/render/Light.h"

#include "engine/core/Reflection.h"

namespace engine {

void Light::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("lightType", type);  // "type" names the component class in templates
    v("color", color);
    v("intensity", intensity);
    v("shadows", shadows);
    v("shadowStrength", shadowStrength);
}

TIPTOE_COMPONENT(Light);

}  // namespace engine
