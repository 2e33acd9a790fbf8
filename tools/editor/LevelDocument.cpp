/*
 * Keeps a level as JSON together with the exact text it came from. Edits change root_, while text_
 * and saved_ stay a matching pair of text and parse, which WriteKeepingLayout needs to preserve
 * the file's layout. Edit, Undo and Redo move whole copies of the tree between two stacks and
 * raise the revision; Save writes the text out and makes it the new pair.
 */
#include "tools/editor/LevelDocument.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Asset.h"

namespace editor {

namespace fs = std::filesystem;

LevelDocument LevelDocument::Load(const std::string& file) {
    // Binary mode keeps the file's line breaks as they are, so an untouched document can be
    // written back byte for byte.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw engine::AssetError(file + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return FromText(ss.str(), file);
}

LevelDocument LevelDocument::FromText(std::string text, std::string file) {
    LevelDocument d;
    d.file_ = std::move(file);
    try {
        d.saved_ = Json::parse(text);
    } catch (const Json::exception& e) {
        std::string what = e.what();
        // Keeps the parser's message on one line.
        for (char& c : what)
            if (c == '\n') c = ' ';
        throw engine::AssetError(d.file_ + ": malformed JSON: " + what);
    }
    d.text_ = std::move(text);
    d.root_ = d.saved_;
    return d;
}

LevelDocument LevelDocument::New(std::string text, std::string file) {
    LevelDocument d = FromText(std::move(text), std::move(file));
    d.neverSaved_ = true;
    return d;
}

// An object with a "type" still counts as a scene node if it also has components, children or a
// template; {"type": "X"} alone does not.
bool LevelDocument::IsSceneNode() const {
    return root_.is_object() && (!root_.contains("type") || root_.contains("components") ||
                                 root_.contains("children") || root_.contains("template"));
}

const Json* LevelDocument::Node(const NodePath& path) const {
    return NodeAt(root_, path);
}

// A change that throws is rolled back and rethrown; one that alters nothing leaves the history and
// redo steps alone. Three edits in a row with the key "move" push only the tree from before the
// first, so one Undo takes back all three. An empty key never merges.
void LevelDocument::Edit(const std::function<void(Json&)>& change, const std::string& mergeKey) {
    Json before = root_;
    try {
        change(root_);
    } catch (...) {
        root_ = std::move(before);
        throw;
    }
    if (root_ == before) return;
    if (mergeKey.empty() || mergeKey != mergeKey_ || undo_.empty())
        undo_.push_back(std::move(before));
    mergeKey_ = mergeKey;
    redo_.clear();
    ++revision_;
}

bool LevelDocument::Undo() {
    if (undo_.empty()) return false;
    redo_.push_back(std::move(root_));
    root_ = std::move(undo_.back());
    undo_.pop_back();
    // Forgetting the key makes the next edit a step of its own. The revision rises here too, never
    // back to an old number, so a comparison with the last built one shows the change.
    mergeKey_.clear();
    ++revision_;
    return true;
}

bool LevelDocument::Redo() {
    if (redo_.empty()) return false;
    undo_.push_back(std::move(root_));
    root_ = std::move(redo_.back());
    redo_.pop_back();
    mergeKey_.clear();
    ++revision_;
    return true;
}

std::string LevelDocument::Text() const {
    if (root_ == saved_) return text_;
    return WriteKeepingLayout(text_, saved_, root_);
}

void LevelDocument::Save(const std::string& target) {
    const std::string file = target.empty() ? file_ : target;
    const std::string text = Text();
    // Throws on failure, before any member changes, so the document still counts as unsaved. The
    // undo history outlives a save.
    WriteFileAtomically(file, text);
    file_ = file;
    text_ = text;
    saved_ = root_;
    neverSaved_ = false;
}

// Writes a neighbouring temporary file and renames it over the target, so a failed write leaves
// the old file whole. The inner block closes the stream before the rename.
void WriteFileAtomically(const std::string& file, const std::string& text) {
    const std::string temp = file + ".saving";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw engine::AssetError(file + ": cannot write " + temp);
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw engine::AssetError(file + ": cannot replace the file (" + ec.message() + ")");
    }
}

// Follows child indices down from the root: {0, 2} is the third child of the first child, and an
// empty path is the root itself. Any step that does not exist gives null. The pointer leads into
// the tree, so it must not be kept across an edit.
const Json* NodeAt(const Json& root, const NodePath& path) {
    const Json* n = &root;
    for (int i : path) {
        if (!n->is_object()) return nullptr;
        auto it = n->find("children");
        if (it == n->end() || !it->is_array() || i < 0 || i >= static_cast<int>(it->size()))
            return nullptr;
        n = &(*it)[static_cast<size_t>(i)];
    }
    return n;
}

Json* NodeAt(Json& root, const NodePath& path) {
    return const_cast<Json*>(NodeAt(static_cast<const Json&>(root), path));
}

}  // namespace editor
