/*
 * Turns a collider's entry into a splash, the editor reaction, a sound and a bus event, in that
 * order. TriggerLayers lets every layer through, so the filtering happens in OnTriggerEnter.
 */
#include "game/interactables/Water.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"

namespace game {

TIPTOE_COMPONENT(Water);
TIPTOE_REQUIRED_REFERENCES(Water, "waterEffect");

void Water::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("waterEffect", waterEffect);
    v("waterEffectOffset", waterEffectOffset);
    v("layerMask", layerMask);
    v("onTriggerEnter", onTriggerEnter);
    v("waterSound", waterSound);
}

void Water::Awake() {
    if (engine::ParticleSystem* effect = waterEffect.Get()) effect->Stop();
}

void Water::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    // Each bit stands for one layer: a mask of 16 (1 << 4) reacts to layer 4 alone, and the
    // default 0 to nothing.
    if ((layerMask & (1 << other->GetSceneObject()->Layer())) == 0) return;

    // The closest point of the horizontal plane through the water is the entering collider's
    // position at the water's height.
    engine::Vector3 splash = other->GetTransform()->Position();
    splash.y = GetTransform()->Position().y;
    // Added after the height is set, so its y counts from the surface: water at 2 with an offset
    // of 0.1 splashes at 2.1.
    splash += waterEffectOffset;
    if (engine::ParticleSystem* effect = waterEffect.Get()) {
        effect->GetTransform()->SetPosition(splash);
        if (!effect->isPlaying()) effect->Play();
    }
    onTriggerEnter.Invoke();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(waterSound);
    Raise(events::OnWaterEnter);
}

}  // namespace game
