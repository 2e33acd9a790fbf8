#pragma once

// Reading and writing reflected fields as JSON. The reader checks every value against the
// field's type and throws AssetError with the file and the field path on the first fault; it
// also refuses keys that name no field. References are resolved by a RefResolver, so the same
// reader serves templates ("#id", "@path") and clones (pointers into the copied hierarchy).

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"

namespace engine {

class RefResolver {
public:
    virtual ~RefResolver() = default;
    // Returns the object the token names, or throws AssetError-worthy text through `error`.
    virtual Object* ResolveObject(const nlohmann::json& token, std::string& error) = 0;
    virtual std::shared_ptr<Asset> ResolveAsset(const nlohmann::json& token, std::type_index type,
                                                std::string& error) = 0;
};

class JsonReader : public FieldVisitor {
public:
    // `where` is the field path prefix used in messages, e.g. "Guard/Body > Character".
    JsonReader(const nlohmann::json& fields, std::string file, std::string where,
               RefResolver& resolver, std::set<std::string> ignoredKeys = {"type", "id"});

    // Reads all fields of something reflectable and refuses unknown keys.
    template <class T>
    void ReadInto(T& target) {
        target.Reflect(*this);
        CheckUnknownKeys();
    }
    void CheckUnknownKeys();

    void Leaf(std::string_view name, bool& v) override;
    void Leaf(std::string_view name, int& v) override;
    void Leaf(std::string_view name, float& v) override;
    void Leaf(std::string_view name, double& v) override;
    void Leaf(std::string_view name, std::string& v) override;
    void Leaf(std::string_view name, Vector2& v) override;
    void Leaf(std::string_view name, Vector3& v) override;
    void Leaf(std::string_view name, glm::vec4& v) override;
    void Leaf(std::string_view name, Quaternion& v) override;
    void Leaf(std::string_view name, Color& v) override;
    void Leaf(std::string_view name, Value& v) override;
    void EnumField(std::string_view name, int& v, const EnumInfo& info) override;
    void RefField(std::string_view name, RefBase& ref, const RefKind& kind) override;
    void AssetField(std::string_view name, const AssetSlot& slot) override;
    void ListField(std::string_view name, size_t size, const std::function<void(size_t)>& resize,
                   const std::function<void(size_t)>& element) override;
    void StructField(std::string_view name, const std::function<void()>& body) override;

    [[noreturn]] void Fail(std::string_view name, const std::string& problem) const;

private:
    struct Level {
        const nlohmann::json* node;
        std::string path;
        std::set<std::string> visited;
        bool element;  // the node is itself the value (a list item)
    };
    const nlohmann::json* Find(std::string_view name);
    std::string PathOf(std::string_view name) const;
    template <size_t N>
    void ReadFloats(std::string_view name, float* out, bool allowShorter = false);

    std::vector<Level> stack_;
    std::string file_;
    RefResolver& resolver_;
    std::set<std::string> ignored_;
};

class JsonWriter : public FieldVisitor {
public:
    using ObjectEncoder = std::function<nlohmann::json(Object*)>;
    using AssetEncoder = std::function<nlohmann::json(const std::shared_ptr<Asset>&)>;
    // Default encoders write references as null and assets as "@path".
    JsonWriter(ObjectEncoder objects = nullptr, AssetEncoder assets = nullptr);

    template <class T>
    static nlohmann::json Write(T& target, ObjectEncoder objects = nullptr,
                                AssetEncoder assets = nullptr) {
        JsonWriter w(std::move(objects), std::move(assets));
        target.Reflect(w);
        return w.Result();
    }
    const nlohmann::json& Result() const { return root_; }

    void Leaf(std::string_view name, bool& v) override { Put(name, v); }
    void Leaf(std::string_view name, int& v) override { Put(name, v); }
    void Leaf(std::string_view name, float& v) override { Put(name, v); }
    void Leaf(std::string_view name, double& v) override { Put(name, v); }
    void Leaf(std::string_view name, std::string& v) override { Put(name, v); }
    void Leaf(std::string_view name, Vector2& v) override { Put(name, {v.x, v.y}); }
    void Leaf(std::string_view name, Vector3& v) override { Put(name, {v.x, v.y, v.z}); }
    void Leaf(std::string_view name, glm::vec4& v) override { Put(name, {v.x, v.y, v.z, v.w}); }
    void Leaf(std::string_view name, Quaternion& v) override { Put(name, {v.x, v.y, v.z, v.w}); }
    void Leaf(std::string_view name, Color& v) override { Put(name, {v.r, v.g, v.b, v.a}); }
    void Leaf(std::string_view name, Value& v) override;
    void EnumField(std::string_view name, int& v, const EnumInfo& info) override;
    void RefField(std::string_view name, RefBase& ref, const RefKind& kind) override;
    void AssetField(std::string_view name, const AssetSlot& slot) override;
    void ListField(std::string_view name, size_t size, const std::function<void(size_t)>& resize,
                   const std::function<void(size_t)>& element) override;
    void StructField(std::string_view name, const std::function<void()>& body) override;

private:
    void Put(std::string_view name, nlohmann::json value);
    std::vector<nlohmann::json*> stack_;
    nlohmann::json root_ = nlohmann::json::object();
    ObjectEncoder objects_;
    AssetEncoder assets_;
};

}  // namespace engine
