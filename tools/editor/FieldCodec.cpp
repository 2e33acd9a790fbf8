/*
 * Turns live values back into the JSON a level file holds: plain numbers and arrays, Euler degrees
 * for rotations, "#id" for objects, "@path" for templates and assets, and null for no reference.
 * For a whole field, EncodeField lets the component reflect itself into a DocumentWriter, whose
 * callbacks use ObjectToken and AssetToken, and passes the result through TidyNumbers. The Token
 * overloads encode single values directly. Nothing is stored here; ids and template paths are
 * looked up in the LiveLevel passed in.
 */
#include "tools/editor/FieldCodec.h"

#include <cmath>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Reflection.h"
#include "tools/editor/LiveLevel.h"

namespace editor {

namespace {

// The engine's writer with rotations as the Euler degrees the files are written in.
class DocumentWriter : public engine::JsonWriter {
public:
    using JsonWriter::JsonWriter;
    using JsonWriter::Leaf;
    // Handing on a Vector3 makes the base writer store three angles instead of a quaternion.
    void Leaf(std::string_view name, engine::Quaternion& v) override {
        engine::Vector3 e = engine::math::ToEuler(v);
        JsonWriter::Leaf(name, e);
    }
};

}  // namespace

// JSON floats are held as doubles, so 0.1f would show up as 0.10000000149011612. Narrowing to
// float recovers the original value for FloatToJson. Integers, strings and booleans pass
// unchanged, and arrays and objects are rebuilt level by level.
Json TidyNumbers(const Json& value) {
    if (value.is_number_float()) return FloatToJson(static_cast<float>(value.get<double>()));
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& e : value) out.push_back(TidyNumbers(e));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = TidyNumbers(*it);
        return out;
    }
    return value;
}

// Tries the most exact name first: the object's own id, then its owner's id for a component, then
// a template path. Null stands both for no object and for one that cannot be named.
Json ObjectToken(const engine::Object* object, const LiveLevel& live) {
    if (!object) return nullptr;
    const std::string id = live.IdOf(object);
    if (!id.empty()) return "#" + id;
    // A component is also named by its object's id, when that finds it: "#holdPoint" in a
    // field of transforms is the transform of the object with that id.
    if (const auto* c = dynamic_cast<const engine::Component*>(object)) {
        const engine::SceneObject* so = c->GetSceneObject();
        const std::string objectId = live.IdOf(so);
        // The count includes the component itself, so 1 means its class is unique on the object.
        // With two of a class the owner's id would not tell which is meant.
        int sameClass = 0;
        for (const auto& other : so->Components())
            if (typeid(*other) == typeid(*c)) ++sameClass;
        if (!objectId.empty() && (c == so->GetTransform() || sameClass == 1)) return "#" + objectId;
    }
    // A template referenced as a whole ("@Objects/Bullet") is the root of a loaded template,
    // or a component of that root.
    const auto* so = dynamic_cast<const engine::SceneObject*>(object);
    if (const auto* c = dynamic_cast<const engine::Component*>(object)) so = c->GetSceneObject();
    // Having neither scene nor parent marks a candidate for a template's root; TemplatePathOf has
    // the last word.
    if (so && !so->GetScene() && !so->Parent())
        if (const std::string path = live.TemplatePathOf(so); !path.empty()) return "@" + path;
    return nullptr;
}

// An asset without a path cannot be named in a file, so it is written as null, like no asset.
Json AssetToken(const engine::Asset* asset) {
    if (!asset || asset->Path().empty()) return nullptr;
    return "@" + asset->Path();
}

// Reflects the entire component and picks out one field by name; a name that Reflect does not
// write gives null.
Json EncodeField(engine::Component& component, std::string_view field, const LiveLevel& live) {
    DocumentWriter writer(
        [&](engine::Object* o) -> nlohmann::json {
            return nlohmann::json::parse(ObjectToken(o, live).dump());
        },
        [](const std::shared_ptr<engine::Asset>& a) -> nlohmann::json {
            return nlohmann::json::parse(AssetToken(a.get()).dump());
        });
    component.Reflect(writer);
    const nlohmann::json& all = writer.Result();
    auto it = all.find(std::string(field));
    if (it == all.end()) return nullptr;
    return TidyNumbers(Json::parse(it->dump()));
}

Json Token(float v) {
    return FloatToJson(v);
}
Json Token(const engine::Vector2& v) {
    return Json::array({Token(v.x), Token(v.y)});
}
Json Token(const engine::Vector3& v) {
    return Json::array({Token(v.x), Token(v.y), Token(v.z)});
}
Json Token(const glm::vec4& v) {
    return Json::array({Token(v.x), Token(v.y), Token(v.z), Token(v.w)});
}
// Rounding has to come before the wrap: 359.9996 becomes 360 and then 0, where the opposite order
// would leave 360 in the file.
Json Token(const engine::Quaternion& v) {
    engine::Vector3 e = engine::math::ToEuler(v);
    // Whole degrees stay whole: 89.99999 is 90 turned by float rounding.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(e[i] - std::round(e[i])) < 1e-3f) e[i] = std::round(e[i]);
        if (e[i] >= 360) e[i] -= 360;
    }
    return Token(e);
}
Json Token(const engine::Color& v) {
    return Json::array({Token(v.r), Token(v.g), Token(v.b), Token(v.a)});
}

// Floats and object references need their own encoding; the remaining kinds convert to JSON as
// they are.
Json Token(const engine::Value& v, const LiveLevel& live) {
    return std::visit(
        [&](const auto& x) -> Json {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<X, engine::Ref<engine::Object>>)
                return ObjectToken(x.Get(), live);
            else if constexpr (std::is_same_v<X, float>)
                return Token(x);
            else
                return x;
        },
        v);
}

// A value with no name in the enum is written as its number, so it is not lost.
Json EnumToken(int value, const engine::EnumInfo& info) {
    const char* name = info.NameOf(value);
    return name ? Json(name) : Json(value);
}

}  // namespace editor
