/*
 * Copies the reflected fields of one component into another by running Reflect twice. The first
 * pass, over the source, flattens its fields into a list of names and values; the second, over the
 * target, takes that list from front to back and writes each entry. References to objects are
 * translated through the caller's map on the way. Both passes must meet the same names and kinds
 * in the same order, otherwise the copy stops part way and reports false.
 */
#include "engine/core/FieldCopy.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {

// A type of its own, so that an enum field and a plain int field of the same name do not match.
struct EnumValue {
    int value;
};
struct ListLength {
    size_t length;
};
// Carries no data; it marks where a record begins, so a record cannot match a plain field of that
// name.
struct RecordStart {};

using FieldValue =
    std::variant<bool, int, float, double, std::string, Vector2, Vector3, glm::vec4, Quaternion,
                 Color, Value, EnumValue, Object*, std::shared_ptr<Asset>, ListLength, RecordStart>;

struct Field {
    std::string name;
    FieldValue value;
};

// Hands every kind of plain field to one LeafValue of the visitor deriving from it.
template <class Self>
class PlainFields : public FieldVisitor {
public:
    void Leaf(std::string_view n, bool& v) override { Of(n, v); }
    void Leaf(std::string_view n, int& v) override { Of(n, v); }
    void Leaf(std::string_view n, float& v) override { Of(n, v); }
    void Leaf(std::string_view n, double& v) override { Of(n, v); }
    void Leaf(std::string_view n, std::string& v) override { Of(n, v); }
    void Leaf(std::string_view n, Vector2& v) override { Of(n, v); }
    void Leaf(std::string_view n, Vector3& v) override { Of(n, v); }
    void Leaf(std::string_view n, glm::vec4& v) override { Of(n, v); }
    void Leaf(std::string_view n, Quaternion& v) override { Of(n, v); }
    void Leaf(std::string_view n, Color& v) override { Of(n, v); }
    void Leaf(std::string_view n, Value& v) override { Of(n, v); }

private:
    template <class T>
    void Of(std::string_view n, T& v) {
        // Resolved at compile time with the exact field type, so a visitor's own overload for
        // Quaternion or Value wins over its template.
        static_cast<Self*>(this)->LeafValue(n, v);
    }
};

// Walks the source: every field, in declaration order, with list lengths and record starts.
class FieldRecorder : public PlainFields<FieldRecorder> {
public:
    std::vector<Field> fields;

    template <class T>
    void LeafValue(std::string_view n, T& v) {
        Add(n, v);
    }
    void EnumField(std::string_view n, int& v, const EnumInfo&) override { Add(n, EnumValue{v}); }
    void RefField(std::string_view n, RefBase& ref, const RefKind&) override {
        Add(n, ref.GetObject());
    }
    void AssetField(std::string_view n, const AssetSlot& slot) override { Add(n, slot.get()); }
    void ListField(std::string_view n, size_t size, const std::function<void(size_t)>&,
                   const std::function<void(size_t)>& element) override {
        // The length goes in ahead of the elements because the applier has to resize before it can
        // visit them. A list of two ints becomes three entries: length 2, then each int.
        Add(n, ListLength{size});
        for (size_t i = 0; i < size; ++i) element(i);
    }
    void StructField(std::string_view n, const std::function<void()>& body) override {
        Add(n, RecordStart{});
        body();
    }

private:
    template <class T>
    void Add(std::string_view name, T value) {
        fields.push_back({std::string(name), FieldValue(std::move(value))});
    }
};

// Walks the target and takes the recorded fields in turn. The first field that does not match
// by name and kind stops it; nothing after that is written.
class FieldApplier : public PlainFields<FieldApplier> {
public:
    FieldApplier(const std::vector<Field>& fields,
                 const std::unordered_map<const Object*, Object*>& map)
        : fields_(fields), map_(map) {}

    // Entries left over count as a failure too: they mean the source declared more fields than the
    // target took.
    bool Complete() const { return !failed_ && next_ == fields_.size(); }

    template <class T>
    void LeafValue(std::string_view n, T& v) {
        if (const T* from = Next<T>(n)) v = *from;
    }
    // Rotations are normalised on the way, as loading does: a copy turns exactly as a freshly
    // loaded object would.
    void LeafValue(std::string_view n, Quaternion& v) {
        const Quaternion* from = Next<Quaternion>(n);
        if (!from) return;
        // Normalising divides by the length, so one near zero must be refused first. A quaternion
        // with only w = 2 passes and arrives as w = 1.
        if (glm::length(*from) < 1e-6f) {
            failed_ = true;  // no rotation at all: the text form says so
            return;
        }
        v = glm::normalize(*from);
    }
    // A Value can hold an object handle, which needs the same translation as a reference field;
    // other contents are copied as they are.
    void LeafValue(std::string_view n, Value& v) {
        const Value* from = Next<Value>(n);
        if (!from) return;
        if (const auto* ref = std::get_if<Ref<Object>>(from)) {
            // A handle to an object that is gone copies as no value, as it always has.
            Object* o = ref->Get();
            v = o ? Value(Ref<Object>(Mapped(o))) : Value();
        } else {
            v = *from;
        }
    }
    void EnumField(std::string_view n, int& v, const EnumInfo&) override {
        if (const EnumValue* e = Next<EnumValue>(n)) v = e->value;
    }
    void RefField(std::string_view n, RefBase& ref, const RefKind& kind) override {
        Object* const* from = Next<Object*>(n);
        if (!from) return;
        // A null reference is a valid recorded value and clears the target, unlike a null from
        // Next, which means a mismatch.
        if (!*from) {
            ref.SetObject(nullptr);
            return;
        }
        // Mapped first, then adapted to the kind the field accepts. A null result fails the copy
        // and leaves the reference as it was.
        Object* adapted = kind.adapt(Mapped(*from));
        if (!adapted) {
            failed_ = true;
            return;
        }
        ref.SetObject(adapted);
    }
    void AssetField(std::string_view n, const AssetSlot& slot) override {
        const auto* from = Next<std::shared_ptr<Asset>>(n);
        if (from && !slot.set(*from)) failed_ = true;
    }
    void ListField(std::string_view n, size_t, const std::function<void(size_t)>& resize,
                   const std::function<void(size_t)>& element) override {
        const ListLength* length = Next<ListLength>(n);
        if (!length) return;
        // The target's own length is ignored; it takes the recorded one, so surplus or absent
        // elements are settled before any is visited.
        resize(length->length);
        for (size_t i = 0; i < length->length && !failed_; ++i) element(i);
    }
    void StructField(std::string_view n, const std::function<void()>& body) override {
        // The record's fields follow its marker in the same flat list, so the body simply goes on
        // taking entries.
        if (Next<RecordStart>(n)) body();
    }

private:
    // Takes the next entry if its name and exact type fit. A failure is sticky, so each later call
    // returns nullptr too. With a, b, c recorded and a target declaring a, c, field a is written,
    // c meets b and fails, and c keeps its old value.
    template <class T>
    const T* Next(std::string_view name) {
        if (failed_ || next_ >= fields_.size() || fields_[next_].name != name) {
            failed_ = true;
            return nullptr;
        }
        const T* value = std::get_if<T>(&fields_[next_].value);
        if (!value) {
            failed_ = true;
            return nullptr;
        }
        ++next_;
        return value;
    }
    // An object that is not in the map stays itself, so references to things outside the mapped
    // set still point at the originals.
    Object* Mapped(Object* o) const {
        auto it = map_.find(o);
        return it == map_.end() ? o : it->second;
    }

    // Both are held by reference and must outlive the applier.
    const std::vector<Field>& fields_;
    const std::unordered_map<const Object*, Object*>& map_;
    size_t next_ = 0;
    bool failed_ = false;
};

}  // namespace

// On false the target may be partly written: fields before the mismatch keep their copied values.
bool CopyReflectedFields(const Component& source, Component& target,
                         const std::unordered_map<const Object*, Object*>& map) {
    FieldRecorder recorder;
    recorder.fields.reserve(32);
    // Reflect takes mutable fields because it serves reading and writing alike; the recorder only
    // reads them, which is why the cast is acceptable here.
    const_cast<Component&>(source).Reflect(recorder);
    FieldApplier applier(recorder.fields, map);
    target.Reflect(applier);
    return applier.Complete();
}

}  // namespace engine
