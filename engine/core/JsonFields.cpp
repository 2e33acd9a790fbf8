/*
 * Turns reflected fields into JSON and back, driven by an object's Reflect calling the visitor
 * field by field. JsonReader keeps a stack of levels: the root, then one for each open struct or
 * list item. Find looks a name up in the top level and notes it as visited; CheckUnknownKeys
 * compares the object's keys with those notes, so it has to run after the fields were visited and
 * before the level is popped. JsonWriter keeps a stack of pointers to the containers being filled,
 * and Put adds to the top one. Faults the reader finds leave through Fail, which throws.
 */
#include "engine/core/JsonFields.h"

#include "engine/core/Asset.h"
#include "engine/core/Log.h"

namespace engine {

using nlohmann::json;

namespace {
// Words for error messages. The default covers the signed, unsigned and floating number types
// together.
const char* KindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a truth value";
        case json::value_t::string: return "a text";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}
}  // namespace

JsonReader::JsonReader(const json& fields, std::string file, std::string where,
                       RefResolver& resolver, std::set<std::string> ignoredKeys)
    : file_(std::move(file)), resolver_(resolver), ignored_(std::move(ignoredKeys)) {
    if (!fields.is_object()) {
        // The level is pushed before failing because PathOf takes the message's path from the top
        // of the stack. Fail throws, so the push below runs only for an object.
        stack_.push_back({&fields, where, {}, false});
        Fail("", std::string("expected an object of fields, found ") + KindOf(fields));
    }
    stack_.push_back({&fields, std::move(where), {}, false});
}

void JsonReader::Fail(std::string_view name, const std::string& problem) const {
    throw AssetError(file_ + ": " + PathOf(name) + ": " + problem);
}

// Joins the current level's path and a field name: "Guard" and "speed" give "Guard.speed". An
// empty name means the level itself, as for a list item, and adds no dot.
std::string JsonReader::PathOf(std::string_view name) const {
    std::string p = stack_.empty() ? std::string() : stack_.back().path;
    if (!name.empty()) {
        if (!p.empty()) p += '.';
        p += name;
    }
    return p;
}

// Returns null when the key is absent. A list item is visited with an empty name, and then the
// node itself is the value. The name is noted as visited whether or not the key exists, which does
// no harm, since CheckUnknownKeys only walks keys that are there.
const json* JsonReader::Find(std::string_view name) {
    Level& top = stack_.back();
    if (name.empty() && top.element) return top.node;
    if (!top.node->is_object()) return nullptr;
    auto it = top.node->find(std::string(name));
    top.visited.insert(std::string(name));
    return it == top.node->end() ? nullptr : &*it;
}

void JsonReader::CheckUnknownKeys() {
    const Level& top = stack_.back();
    if (!top.node->is_object()) return;
    for (auto it = top.node->begin(); it != top.node->end(); ++it) {
        // Ignored keys count at the root alone: with the defaults, "type" is passed over there but
        // refused inside a nested struct that has no such field.
        if (top.visited.count(it.key()) || (stack_.size() == 1 && ignored_.count(it.key())))
            continue;
        Fail(it.key(), "no such field");
    }
}

void JsonReader::Leaf(std::string_view name, bool& v) {
    const json* j = Find(name);
    // An absent key leaves v at the value it had before the read.
    if (!j) return;
    if (!j->is_boolean()) Fail(name, std::string("expected true or false, found ") + KindOf(*j));
    v = j->get<bool>();
}

void JsonReader::Leaf(std::string_view name, int& v) {
    const json* j = Find(name);
    if (!j) return;
    if (j->is_number_integer()) {
        // Read at 64 bits first, so that 2147483648 is refused instead of wrapping to a negative
        // int.
        auto n = j->get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) Fail(name, "integer out of range");
        v = static_cast<int>(n);
        return;
    }
    if (j->is_number_float() && j->get<double>() == static_cast<double>(static_cast<long long>(j->get<double>()))) {
        v = static_cast<int>(j->get<double>());
        return;
    }
    Fail(name, std::string("expected an integer, found ") + KindOf(*j));
}

void JsonReader::Leaf(std::string_view name, float& v) {
    const json* j = Find(name);
    if (!j) return;
    if (!j->is_number()) Fail(name, std::string("expected a number, found ") + KindOf(*j));
    v = j->get<float>();
}

void JsonReader::Leaf(std::string_view name, double& v) {
    const json* j = Find(name);
    if (!j) return;
    if (!j->is_number()) Fail(name, std::string("expected a number, found ") + KindOf(*j));
    v = j->get<double>();
}

void JsonReader::Leaf(std::string_view name, std::string& v) {
    const json* j = Find(name);
    if (!j) return;
    if (!j->is_string()) Fail(name, std::string("expected a text, found ") + KindOf(*j));
    v = j->get<std::string>();
}

// Reads exactly N numbers into consecutive floats, or N - 1 if allowShorter is set, in which case
// the last float keeps what the caller put there. The whole list is checked before the first
// write, so a bad item never leaves a half-filled vector.
template <size_t N>
void JsonReader::ReadFloats(std::string_view name, float* out, bool allowShorter) {
    const json* j = Find(name);
    if (!j) return;
    bool ok = j->is_array() && (j->size() == N || (allowShorter && j->size() == N - 1));
    if (ok)
        for (auto& e : *j) ok = ok && e.is_number();
    if (!ok) Fail(name, "expected a list of " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < j->size(); ++i) out[i] = (*j)[i].get<float>();
}

void JsonReader::Leaf(std::string_view name, Vector2& v) { ReadFloats<2>(name, &v.x); }
void JsonReader::Leaf(std::string_view name, Vector3& v) { ReadFloats<3>(name, &v.x); }
void JsonReader::Leaf(std::string_view name, glm::vec4& v) { ReadFloats<4>(name, &v.x); }

void JsonReader::Leaf(std::string_view name, Color& v) {
    // Alpha starts at 1, so [0.2, 0.4, 0.6] reads as an opaque color.
    float c[4] = {v.r, v.g, v.b, 1};
    ReadFloats<4>(name, c, /*allowShorter=*/true);  // [r, g, b] or [r, g, b, a]
    v = {c[0], c[1], c[2], c[3]};
}

void JsonReader::Leaf(std::string_view name, Quaternion& v) {
    const json* j = Find(name);
    if (!j) return;
    bool ok = j->is_array() && (j->size() == 3 || j->size() == 4);
    if (ok)
        for (auto& e : *j) ok = ok && e.is_number();
    if (!ok) Fail(name, "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (j->size() == 3) {
        v = math::Euler((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>());
    } else {
        // The list holds x, y, z, w, but the constructor takes w first.
        Quaternion q((*j)[3].get<float>(), (*j)[0].get<float>(), (*j)[1].get<float>(),
                     (*j)[2].get<float>());
        // Normalizing divides by the length, so a zero quaternion has to be refused before that.
        // Other lengths are accepted: [0, 0, 0, 2] becomes [0, 0, 0, 1].
        if (glm::length(q) < 1e-6f) Fail(name, "a zero quaternion is no rotation");
        v = glm::normalize(q);
    }
}

// The JSON type picks the alternative that v will hold. Integers are tested before numbers in
// general, because is_number is true for both: 2 becomes an int and 2.0 a float.
void JsonReader::Leaf(std::string_view name, Value& v) {
    const json* j = Find(name);
    if (!j) return;
    if (j->is_null()) {
        v = std::monostate{};
    } else if (j->is_boolean()) {
        v = j->get<bool>();
    } else if (j->is_number_integer()) {
        v = j->get<int>();
    } else if (j->is_number()) {
        v = j->get<float>();
    } else if (j->is_string()) {
        const std::string s = j->get<std::string>();
        // A text starting with '#' is taken as an object reference, so such a text cannot be
        // stored as a plain string. It must resolve to an object.
        if (!s.empty() && s[0] == '#') {
            std::string error;
            Object* o = resolver_.ResolveObject(*j, error);
            if (!o) Fail(name, error);
            v = Ref<Object>(o);
        } else {
            v = s;
        }
    } else if (j->is_object()) {
        // Clones encode object references as objects.
        std::string error;
        Object* o = resolver_.ResolveObject(*j, error);
        // Unlike the '#' form, an object token may resolve to nothing: with no error text, the
        // value becomes an empty reference.
        if (!o && !error.empty()) Fail(name, error);
        v = Ref<Object>(o);
    } else {
        Fail(name, "expected a single value");
    }
}

void JsonReader::EnumField(std::string_view name, int& v, const EnumInfo& info) {
    const json* j = Find(name);
    if (!j) return;
    if (j->is_string()) {
        // ValueOf writes v itself on success; on failure the message lists the member names.
        if (!info.ValueOf(j->get<std::string>(), v)) {
            std::string names;
            for (auto& [n, value] : info.members) names += (names.empty() ? "" : ", ") + n;
            Fail(name, "'" + j->get<std::string>() + "' is not one of " + names);
        }
        return;
    }
    // A number is accepted only if it belongs to a named member.
    if (j->is_number_integer() && info.NameOf(j->get<int>())) {
        v = j->get<int>();
        return;
    }
    Fail(name, "expected a member name");
}

void JsonReader::RefField(std::string_view name, RefBase& ref, const RefKind& kind) {
    const json* j = Find(name);
    if (!j) return;
    // An explicit null clears the reference, while an absent key keeps the present one.
    if (j->is_null()) {
        ref.SetObject(nullptr);
        return;
    }
    std::string error;
    Object* o = resolver_.ResolveObject(*j, error);
    if (!o) Fail(name, error.empty() ? "reference to nothing" : error);
    // The resolver knows nothing of the field's type, so the kind turns the object it found into
    // what the field refers to. A null result means the object has nothing of that kind.
    Object* adapted = kind.adapt(o);
    if (!adapted) Fail(name, "'" + j->dump() + "' has no " + kind.typeName);
    ref.SetObject(adapted);
}

void JsonReader::AssetField(std::string_view name, const AssetSlot& slot) {
    const json* j = Find(name);
    if (!j) return;
    if (j->is_null()) {
        slot.set(nullptr);
        return;
    }
    std::string error;
    std::shared_ptr<Asset> a = resolver_.ResolveAsset(*j, slot.type, error);
    if (!a) Fail(name, error.empty() ? "missing asset " + j->dump() : error);
    // The slot has the last word on the type: a resolved asset it does not take is reported here.
    if (!slot.set(a)) Fail(name, "asset " + j->dump() + " is of the wrong kind");
}

void JsonReader::ListField(std::string_view name, size_t, const std::function<void(size_t)>& resize,
                           const std::function<void(size_t)>& element) {
    const json* j = Find(name);
    if (!j) return;
    if (!j->is_array()) Fail(name, std::string("expected a list, found ") + KindOf(*j));
    // The target list gets its final size before any element is visited, so element(i) has a slot
    // to fill.
    resize(j->size());
    // Taken before the pushes, while the top of the stack is still the list's owner. The third
    // item of "points" then gets the path "points[2]".
    const std::string base = PathOf(name);
    for (size_t i = 0; i < j->size(); ++i) {
        stack_.push_back({&(*j)[i], base + "[" + std::to_string(i) + "]", {}, true});
        element(i);
        stack_.pop_back();
    }
}

void JsonReader::StructField(std::string_view name, const std::function<void()>& body) {
    const json* j = Find(name);
    if (!j) return;
    if (!j->is_object()) Fail(name, std::string("expected an object, found ") + KindOf(*j));
    stack_.push_back({j, PathOf(name), {}, false});
    body();
    // Must come before the pop, since it checks the keys of the top level.
    CheckUnknownKeys();
    stack_.pop_back();
}

// --- Writer ----------------------------------------------------------------------------------

JsonWriter::JsonWriter(ObjectEncoder objects, AssetEncoder assets)
    : objects_(std::move(objects)), assets_(std::move(assets)) {
    stack_.push_back(&root_);
    // Without encoders, object references become null, and so does an asset that has no path.
    if (!objects_) objects_ = [](Object*) { return json(); };
    if (!assets_)
        assets_ = [](const std::shared_ptr<Asset>& a) {
            return a && !a->Path().empty() ? json("@" + a->Path()) : json();
        };
}

// Inside a list the value is appended and the name is not used; inside an object it is stored
// under the name, replacing an earlier value of that name.
void JsonWriter::Put(std::string_view name, json value) {
    json& top = *stack_.back();
    if (top.is_array())
        top.push_back(std::move(value));
    else
        top[std::string(name)] = std::move(value);
}

void JsonWriter::Leaf(std::string_view name, Value& v) {
    std::visit(
        [&](auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                Put(name, nullptr);
            else if constexpr (std::is_same_v<X, Ref<Object>>)
                Put(name, objects_(x.Get()));
            else
                Put(name, x);
        },
        v);
}

void JsonWriter::EnumField(std::string_view name, int& v, const EnumInfo& info) {
    const char* n = info.NameOf(v);
    // A value without a member name is written as its number.
    Put(name, n ? json(n) : json(v));
}

void JsonWriter::RefField(std::string_view name, RefBase& ref, const RefKind&) {
    Put(name, ref.GetObject() ? objects_(ref.GetObject()) : json());
}

void JsonWriter::AssetField(std::string_view name, const AssetSlot& slot) {
    Put(name, assets_(slot.get()));
}

void JsonWriter::ListField(std::string_view name, size_t size, const std::function<void(size_t)>&,
                           const std::function<void(size_t)>& element) {
    Put(name, json::array());
    json& top = *stack_.back();
    // Put took the new array by value, so the stored one is looked up again: the last item of a
    // list, or the entry under the name. Its address holds until the pop, because everything
    // written meanwhile goes into it and not into its parent.
    json& list = top.is_array() ? top.back() : top[std::string(name)];
    stack_.push_back(&list);
    for (size_t i = 0; i < size; ++i) element(i);
    stack_.pop_back();
}

void JsonWriter::StructField(std::string_view name, const std::function<void()>& body) {
    Put(name, json::object());
    json& top = *stack_.back();
    json& obj = top.is_array() ? top.back() : top[std::string(name)];
    stack_.push_back(&obj);
    body();
    stack_.pop_back();
}

}  // namespace engine
