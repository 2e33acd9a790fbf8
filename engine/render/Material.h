#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Color.h"

namespace engine {

class Texture;
class FieldVisitor;

// How a surface is drawn: a shader by name and its properties by name (colours, textures,
// floats) plus shader keywords. Loaded from assets/Materials/<Name>.json:
//   {"type": "Material", "shader": "Lit", "colors": [{"name": "_Color", "value": [1, 0, 0, 1]}],
//    "textures": [{"name": "_MainTexture", "value": "@Textures/Wood"}],
//    "floats": [{"name": "_Glossiness", "value": 0.5}], "keywords": ["_EMISSION"],
//    "transparent": false}
// Shaders: "Lit" (Lambert, ambient, shadows; "_Color", "_MainTexture", "_EmissionColor" when
// "_EMISSION" is on, a rim glow "_OutColor") and "Unlit" ("_Color" and "_MainTexture", drawn
// from both sides; the guards' view cones). A loaded material is shared by every renderer that
// names it: change a renderer's own copy (MeshRenderer::materials()) or a Clone().
class Material : public Asset {
public:
    struct ColorProperty {
        std::string name;
        Color value;
        void Reflect(FieldVisitor& v);
    };
    struct TextureProperty {
        std::string name;
        std::shared_ptr<Texture> value;
        void Reflect(FieldVisitor& v);
    };
    struct FloatProperty {
        std::string name;
        float value = 0;
        void Reflect(FieldVisitor& v);
    };

    static constexpr int kGeometryQueue = 2000;
    static constexpr int kTransparentQueue = 3000;

    static std::shared_ptr<Material> Create(std::string shader = "Lit");
    // A copy with the same shader, properties and keywords, named "<name> (Instance)".
    std::shared_ptr<Material> Clone() const;

    // A colour that was never set reads as `fallback` (black by default).
    Color GetColor(std::string_view name, Color fallback = Color::Black()) const;
    void SetColor(std::string_view name, const Color& value);
    bool HasColor(std::string_view name) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    float GetFloat(std::string_view name, float fallback = 0) const;
    void SetFloat(std::string_view name, float value);
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    // "_Color" and "_MainTexture", the properties most code touches.
    Color color() const { return GetColor("_Color", Color::White()); }
    void SetMainColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTexture"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTexture", std::move(t)); }

    // Draw order: opaque queues first (front to back), transparent ones (>= 2500, or the
    // transparent flag) after them, back to front. -1 takes the default of the flag.
    int RenderQueue() const;
    bool IsTransparent() const { return transparent || renderQueue >= 2500; }

    void Reflect(FieldVisitor& v) override;

    std::string shader = "Lit";
    std::vector<ColorProperty> colors;
    std::vector<TextureProperty> textures;
    std::vector<FloatProperty> floats;
    std::vector<std::string> keywords;
    bool transparent = false;
    int renderQueue = -1;
};

}  // namespace engine
