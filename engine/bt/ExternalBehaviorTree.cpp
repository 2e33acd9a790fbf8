/*
 * Loads a behaviour tree from JSON and builds new task instances from it on demand. FromJson
 * creates the declared variables, keeps the root node as JSON and builds the tasks once as a
 * check; Build repeats that step with the caller's variable lookup. TreeBuilder walks the nodes
 * recursively and lets each task's Reflect pull its fields through a TaskFieldReader, which
 * connects fields written "{Name}" to variables. Assets that the fields refer to are collected in
 * a pin list so that they stay loaded. Structural problems throw an AssetError naming the file and
 * the path inside it.
 */
#include "engine/bt/ExternalBehaviorTree.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/bt/Task.h"
#include "engine/core/AssetReference.h"
#include "engine/core/JsonFields.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"

namespace engine {

using nlohmann::json;

namespace {

// A tree file lives outside any scene: it may name other assets ("@path") only.
class TreeResolver : public RefResolver {
public:
    // The list belongs to the caller and must outlive the resolver.
    explicit TreeResolver(std::vector<std::shared_ptr<Asset>>& pins) : pins_(pins) {}
    // Gives a raw pointer into a template, so the template itself is pinned; otherwise the root
    // could go away with the last shared pointer to it.
    Object* ResolveObject(const json& token, std::string& error) override {
        if (!ReferencedPath(token).empty()) {
            auto t = LoadReferencedTemplate(Resources::Current(), token, error);
            if (t) pins_.push_back(t);
            return t ? t->Root() : nullptr;
        }
        error =
            "a tree file can only reference assets, as \"@path\"; scene objects are given "
            "to the tree's variables by the BehaviorTree component";
        return nullptr;
    }
    std::shared_ptr<Asset> ResolveAsset(const json& token, std::type_index type,
                                        std::string& error) override {
        auto a = LoadReferencedAsset(Resources::Current(), token, type, error);
        if (a) pins_.push_back(a);
        return a;
    }

private:
    std::vector<std::shared_ptr<Asset>>& pins_;
};

// "{Victim}" binds a shared field to the tree variable Victim.
bool BindingName(const json& value, std::string& name) {
    // "{Victim}" gives Victim. "{}" is too short, and "{a}{b}" is refused because the inner text
    // "a}{b" still has braces. `name` may be overwritten even when the result is false, so callers
    // use it only on true.
    if (!value.is_string()) return false;
    const std::string s = value.get<std::string>();
    if (s.size() < 3 || s.front() != '{' || s.back() != '}') return false;
    name = s.substr(1, s.size() - 2);
    return name.find_first_of("{}") == std::string::npos;
}

// Reads a task's fields: everything through the engine's JSON reader, except that shared
// fields written "{Name}" are bound to tree variables.
class TaskFieldReader : public FieldVisitor, public SharedFieldVisitor {
public:
    // `bindings` holds the "{Name}" entries already removed from `fields`, keyed by field name.
    // `find` is kept by reference and must outlive the reader.
    TaskFieldReader(const json& fields, const std::string& file, const std::string& where,
                    RefResolver& resolver, std::set<std::string> ignored,
                    std::map<std::string, std::string> bindings,
                    const ExternalBehaviorTree::FindVariable& find)
        : inner_(fields, file, where, resolver, std::move(ignored)),
          bindings_(std::move(bindings)),
          find_(find) {}

    // Call this after the task's Reflect, when used_ is complete. A binding nobody claimed, such
    // as "{Speed}" on a plain number, is no longer in the JSON the inner reader sees, so without
    // this check the field would silently keep its default.
    void Finish() {
        inner_.CheckUnknownKeys();
        for (const auto& [key, variable] : bindings_)
            if (!used_.count(key))
                inner_.Fail(key,
                            "only a shared field can be bound to a variable ({" + variable + "})");
    }

    // During a probe only the variable's address is noted; StructField then decides how to read
    // it.
    void VisitShared(SharedVariable& variable) override {
        if (probing_) {
            probeHit_ = &variable;
            return;
        }
        variable.ReflectValue(inner_, pendingName_);
    }

    template <class T>
    void Forward(std::string_view name, T& v) {
        // Visits during a probe are dropped, so the probed record keeps its values and no JSON is
        // consumed.
        if (!probing_) inner_.Leaf(name, v);
    }
    void Leaf(std::string_view n, bool& v) override { Forward(n, v); }
    void Leaf(std::string_view n, int& v) override { Forward(n, v); }
    void Leaf(std::string_view n, float& v) override { Forward(n, v); }
    void Leaf(std::string_view n, double& v) override { Forward(n, v); }
    void Leaf(std::string_view n, std::string& v) override {
        // A plain text field whose value happens to look like a binding keeps it as text.
        if (!probing_ && depth_ == 0) {
            // The builder removed this key from the JSON, so the text is restored here with its
            // braces. Marking it as used keeps Finish from reporting it.
            if (auto it = bindings_.find(std::string(n)); it != bindings_.end()) {
                v = "{" + it->second + "}";
                used_.insert(it->first);
                return;
            }
        }
        Forward(n, v);
    }
    void Leaf(std::string_view n, Vector2& v) override { Forward(n, v); }
    void Leaf(std::string_view n, Vector3& v) override { Forward(n, v); }
    void Leaf(std::string_view n, glm::vec4& v) override { Forward(n, v); }
    void Leaf(std::string_view n, Quaternion& v) override { Forward(n, v); }
    void Leaf(std::string_view n, Color& v) override { Forward(n, v); }
    void Leaf(std::string_view n, Value& v) override { Forward(n, v); }
    void EnumField(std::string_view n, int& v, const EnumInfo& info) override {
        if (!probing_) inner_.EnumField(n, v, info);
    }
    void RefField(std::string_view n, RefBase& ref, const RefKind& kind) override {
        if (!probing_) inner_.RefField(n, ref, kind);
    }
    void AssetField(std::string_view n, const AssetSlot& slot) override {
        if (!probing_) inner_.AssetField(n, slot);
    }
    void ListField(std::string_view n, size_t size, const std::function<void(size_t)>& resize,
                   const std::function<void(size_t)>& element) override {
        if (probing_) return;
        // Bindings come only from the task's own keys. A depth above 0 marks fields inside lists
        // and records, whose names may happen to equal one of those keys and must not claim its
        // binding.
        ++depth_;
        inner_.ListField(n, size, resize, element);
        --depth_;
    }
    void StructField(std::string_view n, const std::function<void()>& body) override {
        if (probing_) return;
        // Is this record a shared variable? Ask it without reading anything.
        probing_ = true;
        // A record that is not a shared variable has its body run twice: here with every visit
        // ignored, then below to read it. Nested lists and records return at once during the
        // probe, so only a shared variable reported directly by this body counts.
        probeHit_ = nullptr;
        body();
        probing_ = false;
        if (SharedVariable* shared = probeHit_) {
            probeHit_ = nullptr;
            ReadShared(n, *shared);
            return;
        }
        ++depth_;
        inner_.StructField(n, body);
        --depth_;
    }

private:
    void ReadShared(std::string_view n, SharedVariable& variable) {
        const std::string key(n);
        if (depth_ == 0) {
            if (auto it = bindings_.find(key); it != bindings_.end()) {
                used_.insert(key);
                SharedVariable* target = find_ ? find_(it->second) : nullptr;
                // An empty lookup function is treated like an unknown name. The code relies on
                // Fail not returning, as target is dereferenced next.
                if (!target) inner_.Fail(n, "no variable '" + it->second + "' in this tree");
                // BindTo refuses a variable that does not suit the field, and the message then
                // names both types.
                if (!variable.BindTo(*target))
                    inner_.Fail(n, "variable '" + it->second + "' is a " +
                                       std::string(target->TypeName()) + ", this field takes a " +
                                       std::string(variable.TypeName()));
                return;
            }
        }
        // Without a binding the literal value is read directly under the field's own name, with no
        // nested record around it.
        pendingName_ = key;
        variable.ReflectValue(inner_, pendingName_);
    }

    JsonReader inner_;
    std::map<std::string, std::string> bindings_;
    std::set<std::string> used_;
    const ExternalBehaviorTree::FindVariable& find_;
    std::string pendingName_;
    SharedVariable* probeHit_ = nullptr;
    bool probing_ = false;
    int depth_ = 0;
};

[[noreturn]] void Fail(const std::string& file, const std::string& path,
                       const std::string& problem) {
    // Gives messages like "guard.json: root.children[1].type: missing". As this never returns,
    // callers may use the checked value straight afterwards.
    throw AssetError(file + ": " + path + ": " + problem);
}

}  // namespace

// Builds task instances from a node of a tree file.
class TreeBuilder {
public:
    // The file name, lookup and pin list are all held by reference, so they must live as long as
    // the builder.
    TreeBuilder(const std::string& file, const ExternalBehaviorTree::FindVariable& find,
                std::vector<std::shared_ptr<Asset>>& pins)
        : file_(file), find_(find), resolver_(pins) {}

    // Builds one task and, through recursion, everything below it. The task's own fields are read
    // first, then its child count and abort setting are checked, and only then are the children
    // built. A throw at any point releases what was built so far through the unique pointers.
    std::unique_ptr<Task> Node(const json& node, const std::string& path) {
        if (!node.is_object()) Fail(file_, path, "expected a task object {\"type\": ...}");
        auto typeIt = node.find("type");
        if (typeIt == node.end() || !typeIt->is_string()) Fail(file_, path + ".type", "missing");
        const std::string type = typeIt->get<std::string>();
        const TaskType* tt = TaskRegistry::Find(type);
        if (!tt) Fail(file_, path + ".type", "unknown task type '" + type + "'");
        std::unique_ptr<Task> task = tt->create();

        // Bindings are taken out of the fields the reader sees; the shared fields claim them.
        json fields = node;
        std::map<std::string, std::string> bindings;
        // Walks the original node while erasing from the copy, since erasing from the object being
        // walked would invalidate the iterator.
        for (auto it = node.begin(); it != node.end(); ++it) {
            std::string name;
            if (it.key() != "type" && BindingName(it.value(), name)) {
                bindings[it.key()] = name;
                fields.erase(it.key());
            }
        }
        // "type" and "children" are handled by this method, so the reader is told to ignore them
        // instead of reporting them as unknown keys.
        TaskFieldReader reader(fields, file_, path + " > " + type, resolver_, {"type", "children"},
                               std::move(bindings), find_);
        task->Reflect(reader);
        reader.Finish();

        auto* parent = dynamic_cast<ParentTask*>(task.get());
        auto childrenIt = node.find("children");
        if (childrenIt != node.end()) {
            if (!parent) Fail(file_, path + ".children", "a " + type + " has no children");
            if (!childrenIt->is_array())
                Fail(file_, path + ".children", "expected a list of tasks");
        }
        if (parent) {
            // A missing list counts as zero children, so a parent that needs some is still
            // reported.
            const int n = childrenIt == node.end() ? 0 : static_cast<int>(childrenIt->size());
            if (n < parent->MinChildren() || n > parent->MaxChildren()) {
                const std::string want = parent->MinChildren() == parent->MaxChildren()
                                             ? "exactly " + std::to_string(parent->MinChildren())
                                             : "at least " + std::to_string(parent->MinChildren());
                Fail(file_, path + ".children",
                     "a " + type + " takes " + want + " child task(s), found " + std::to_string(n));
            }
            // Must come after Reflect, which is what fills in the task's settings. A negative
            // CurrentChild means the composite has no single current slot to abort from or resume
            // at; a new Sequence or Selector answers 0 and passes.
            if (auto* composite = dynamic_cast<Composite*>(parent);
                composite && composite->abortType != Composite::AbortType::None &&
                composite->CurrentChild() < 0)
                Fail(file_, path + ".abort", "a " + type + " takes no conditional abort");
            for (int i = 0; i < n; ++i) {
                // The path grows with each level, for example root.children[0].children[2], so an
                // error points at the exact node.
                auto child = Node((*childrenIt)[i], path + ".children[" + std::to_string(i) + "]");
                // A plain back pointer is enough: the parent owns the child through children_.
                child->parent_ = parent;
                parent->children_.push_back(std::move(child));
            }
        }
        return task;
    }

private:
    const std::string& file_;
    const ExternalBehaviorTree::FindVariable& find_;
    TreeResolver resolver_;
};

// Variables are created before the root is built, because the bindings in the task nodes are
// looked up among them. Unknown top-level keys are refused, so a misspelt "variables" is an error
// and not an empty list.
std::shared_ptr<ExternalBehaviorTree> ExternalBehaviorTree::FromJson(const json& content,
                                                                     const std::string& file) {
    if (!content.is_object()) Fail(file, "type", "expected a tree object");
    for (auto it = content.begin(); it != content.end(); ++it)
        if (it.key() != "type" && it.key() != "name" && it.key() != "variables" &&
            it.key() != "root")
            Fail(file, it.key(), "no such field");
    auto typeIt = content.find("type");
    if (typeIt == content.end() || *typeIt != "ExternalBehaviorTree")
        Fail(file, "type", "expected \"ExternalBehaviorTree\"");

    auto tree = std::make_shared<ExternalBehaviorTree>();
    tree->file_ = file;
    if (auto it = content.find("name"); it != content.end()) {
        if (!it->is_string()) Fail(file, "name", "expected a text");
        tree->treeName_ = it->get<std::string>();
    }
    TreeResolver resolver(tree->pins_);
    if (auto vars = content.find("variables"); vars != content.end()) {
        if (!vars->is_array()) Fail(file, "variables", "expected a list");
        for (size_t i = 0; i < vars->size(); ++i) {
            const json& decl = (*vars)[i];
            const std::string path = "variables[" + std::to_string(i) + "]";
            if (!decl.is_object()) Fail(file, path, "expected {\"name\": ..., \"type\": ...}");
            auto name = decl.find("name");
            if (name == decl.end() || !name->is_string() || name->get<std::string>().empty())
                Fail(file, path + ".name", "missing");
            auto type = decl.find("type");
            if (type == decl.end() || !type->is_string()) Fail(file, path + ".type", "missing");
            const SharedVariableType* st = SharedVariableRegistry::Find(type->get<std::string>());
            if (!st)
                Fail(file, path + ".type",
                     "unknown shared variable type '" + type->get<std::string>() + "'");
            const std::string n = name->get<std::string>();
            // Names must be unique, since the lookup below returns the first match and a second
            // declaration could never be reached.
            for (const auto& v : tree->variables_)
                if (v->Name() == n)
                    Fail(file, path + ".name", "variable '" + n + "' is declared twice");
            auto variable = st->create();
            variable->SetName(n);
            // The declaration's "value" goes through the variable's own reader, so its type
            // decides which JSON fits. "name" and "type" were consumed above; other leftover keys
            // are reported by CheckUnknownKeys.
            JsonReader reader(decl, file, path, resolver, {"name", "type"});
            variable->ReflectValue(reader, "value");
            reader.CheckUnknownKeys();
            tree->variables_.push_back(std::move(variable));
        }
    }
    auto root = content.find("root");
    if (root == content.end()) Fail(file, "root", "missing");
    tree->root_ = *root;
    // Build once now, so that a broken file is reported when it loads, not when a guard starts.
    const FindVariable find = [&](std::string_view n) -> SharedVariable* {
        for (const auto& v : tree->variables_)
            if (v->Name() == n) return v.get();
        return nullptr;
    };
    // The built tasks are discarded at once. What remains is the list of assets they referred to,
    // pinned in the tree for as long as it lives.
    TreeBuilder(file, find, tree->pins_).Node(tree->root_, "root");
    return tree;
}

std::shared_ptr<ExternalBehaviorTree> ExternalBehaviorTree::FromFile(const std::string& file) {
    return FromJson(ReadJsonFile(file), file);
}

std::string ExternalBehaviorTree::TreeName() const {
    // The fallback is the asset name, which the loader below sets from the file name; FromJson and
    // FromFile do not set it themselves.
    return treeName_.empty() ? GetName() : treeName_;
}

// Each call makes a separate set of tasks, bound to whatever variables `find` returns. The JSON
// passed its check at load, but this can still throw if `find` lacks a variable the tree names or
// returns one of an unsuitable type.
std::unique_ptr<Task> ExternalBehaviorTree::Build(const FindVariable& find) const {
    std::vector<std::shared_ptr<Asset>> pins;
    TreeBuilder builder(file_, find, pins);
    return builder.Node(root_, "root");
}

namespace {
// The constant exists for its initialiser, which registers the loader during static
// initialisation.
[[maybe_unused]] const bool kRegistered = [] {
    Resources::RegisterLoader(typeid(ExternalBehaviorTree), {".json"},
                              [](const std::string& file) -> std::shared_ptr<Asset> {
                                  auto tree = ExternalBehaviorTree::FromFile(file);
                                  // "trees/guard.json" becomes "guard.json". Without a slash, npos
                                  // + 1 wraps to 0 and the whole name is kept.
                                  std::string stem = file.substr(file.find_last_of('/') + 1);
                                  // Removes the 5 characters of ".json", the only extension
                                  // registered here, leaving "guard".
                                  tree->SetName(stem.substr(0, stem.size() - 5));
                                  return tree;
                              });
    return true;
}();
}  // namespace

TIPTOE_ASSET(ExternalBehaviorTree);

}  // namespace engine
