/*
 * Stores a material's shader name, named properties, keywords and draw order settings. Colors,
 * textures and floats sit in separate lists that are searched by name, so one name can exist in
 * each of them. Getters fall back when a name is missing, while setters overwrite the entry or
 * append a new one.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"

namespace engine {

void Material::ColorProperty::Reflect(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::TextureProperty::Reflect(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::FloatProperty::Reflect(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}

namespace {
// Linear search that returns the first match or null. The pointer goes into the list itself, so it
// must not be kept across an append, which may move the entries. A const list yields a pointer to
// const.
template <class List>
auto* FindProperty(List& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.name == name; });
    return it == list.end() ? nullptr : &*it;
}
}  // namespace

std::shared_ptr<Material> Material::Create(std::string shaderName) {
    auto m = std::make_shared<Material>();
    m->shader = std::move(shaderName);
    return m;
}

// The lists are copied, so setting a property on the clone leaves the source alone, but the
// textures themselves stay shared. Fields are copied one by one: a new field must be added here as
// well as in Reflect.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>();
    m->SetName(GetName() + " (Instance)");
    m->shader = shader;
    m->colors = colors;
    m->textures = textures;
    m->floats = floats;
    m->keywords = keywords;
    m->transparent = transparent;
    m->renderQueue = renderQueue;
    return m;
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    const auto* p = FindProperty(colors, name);
    return p ? p->value : fallback;
}
void Material::SetColor(std::string_view name, const Color& value) {
    if (auto* p = FindProperty(colors, name))
        p->value = value;
    else
        colors.push_back({std::string(name), value});
}
bool Material::HasColor(std::string_view name) const {
    return FindProperty(colors, name);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    const auto* p = FindProperty(textures, name);
    // Null means either no such entry or an entry holding no texture. SetTexture with null keeps
    // the entry.
    return p ? p->value : nullptr;
}
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    if (auto* p = FindProperty(textures, name))
        p->value = std::move(texture);
    else
        textures.push_back({std::string(name), std::move(texture)});
}

float Material::GetFloat(std::string_view name, float fallback) const {
    const auto* p = FindProperty(floats, name);
    return p ? p->value : fallback;
}
void Material::SetFloat(std::string_view name, float value) {
    if (auto* p = FindProperty(floats, name))
        p->value = value;
    else
        floats.push_back({std::string(name), value});
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps a keyword from being listed twice.
    if (!IsKeywordEnabled(keyword)) keywords.emplace_back(keyword);
}
void Material::DisableKeyword(std::string_view keyword) {
    // Removes every copy, as a list filled through Reflect has not passed the check in
    // EnableKeyword.
    keywords.erase(std::remove(keywords.begin(), keywords.end(), keyword), keywords.end());
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

int Material::RenderQueue() const {
    // Zero counts as an explicit queue; only a negative value leaves the choice to transparent.
    if (renderQueue >= 0) return renderQueue;
    return transparent ? kTransparentQueue : kGeometryQueue;
}

void Material::Reflect(FieldVisitor& v) {
    v("shader", shader);
    v("colors", colors);
    v("textures", textures);
    v("floats", floats);
    v("keywords", keywords);
    v("transparent", transparent);
    v("renderQueue", renderQueue);
}

TIPTOE_ASSET(Material);

}  // namespace engine
