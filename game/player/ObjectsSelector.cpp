/*
 * Polls a target provider every frame and moves the highlight to whatever it returns. Awake
 * resolves the provider's interface once, Update asks it for a target, and SetNowSeeHoldable
 * restores the old object before lighting the new one. The highlighted object is held by
 * reference, so its destruction needs no extra handling.
 */
#include "game/player/ObjectsSelector.h"

#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/player/HoldableObject.h"
#include "game/player/ISeeHoldableTarget.h"

namespace game {

namespace {

constexpr const char* kEmissionKeyword = "_EMISSION";
constexpr const char* kEmissionColor = "_EmissionColor";

}  // namespace

HoldableObject* ObjectsSelector::NowSeeHoldable() const {
    return nowSeeHoldable_.Get();
}

ISeeHoldableTarget* ObjectsSelector::SeeHoldable() const {
    // The raw interface pointer cannot tell that its component is gone; the reference to the same
    // component can, so it is tested first.
    return seeHoldableOwner_ ? seeHoldable_ : nullptr;
}

void ObjectsSelector::SetNowSeeHoldable(HoldableObject* value) {
    // A destroyed object reads as none here, so it is never restored.
    HoldableObject* previous = nowSeeHoldable_.Get();
    // Keeps the per-frame call from touching materials while the target stays the same. Changed
    // colours or switches therefore show only at the next change of target.
    if (value == previous) return;
    // Restoring ignores useEmission and useOutline, so a highlight is removed even if its switch
    // was turned off while it was showing.
    if (previous) {
        DoWithMaterials(previous->Renderers(), [](engine::Material& m) {
            m.DisableKeyword(kEmissionKeyword);
            m.SetColor(kEmissionColor, engine::Color::Black());
        });
        previous->SetOutlineActive(false);
    }
    nowSeeHoldable_ = value;
    if (!value) return;
    if (useEmission) {
        const engine::Color color = emissionColor;
        DoWithMaterials(value->Renderers(), [color](engine::Material& m) {
            m.EnableKeyword(kEmissionKeyword);
            m.SetColor(kEmissionColor, color);
        });
    }
    if (useOutline) value->SetOutlineActive(true, outlineColor);
}

void ObjectsSelector::DoWithMaterials(
    const std::vector<engine::Ref<engine::MeshRenderer>>& renderers,
    const std::function<void(engine::Material&)>& action) {
    if (!action) return;
    for (const auto& ref : renderers) {
        engine::MeshRenderer* renderer = ref.Get();
        if (!renderer) continue;
        for (const auto& material : renderer->materials())
            if (material) action(*material);
    }
}

void ObjectsSelector::OnValidate() {
    if (seeHoldableObject && !dynamic_cast<ISeeHoldableTarget*>(seeHoldableObject.Get()))
        seeHoldableObject = nullptr;
}

void ObjectsSelector::Awake() {
    // Resolved only here: a provider assigned to seeHoldableObject later is not picked up.
    seeHoldable_ = dynamic_cast<ISeeHoldableTarget*>(seeHoldableObject.Get());
    seeHoldableOwner_ = seeHoldable_ ? seeHoldableObject : engine::Ref<engine::Component>();
}

void ObjectsSelector::Update() {
    ISeeHoldableTarget* provider = SeeHoldable();
    // Without a live provider the target is null, which also clears the current highlight.
    SetNowSeeHoldable(provider ? provider->GetTarget() : nullptr);
}

void ObjectsSelector::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("seeHoldableObject", seeHoldableObject);
    v("useOutline", useOutline);
    v("outlineColor", outlineColor);
    v("useEmission", useEmission);
    v("emissionColor", emissionColor);
}

TIPTOE_COMPONENT(ObjectsSelector);
TIPTOE_REQUIRED_REFERENCES(ObjectsSelector, "seeHoldableObject");

}  // namespace game
