#pragma once

// One asset file open in the editor: its JSON, kept in the order it was written, the text it
// was read from (so a save keeps the file's layout) and the undo and redo history. Every
// change goes through Edit, which keeps the state before it; edits made with the same merge
// key one after another (a drag, a slider) are one step of the history.

#include <functional>
#include <string>
#include <vector>

#include "tools/editor/JsonLayout.h"

namespace editor {

// A scene object of the document, as the child indices from the root ({} is the root).
using NodePath = std::vector<int>;

class LevelDocument {
public:
    // Reads a file; throws engine::AssetError naming the file when it cannot be read or parsed.
    static LevelDocument Load(const std::string& file);
    // A document not read from a file (tests).
    static LevelDocument FromText(std::string text, std::string file = "(text)");
    // A document that is not on disk yet (a new level, a recovered copy of one): it counts as
    // changed until its first save, which writes it to `file` unless told otherwise.
    static LevelDocument New(std::string text, std::string file);

    const std::string& File() const { return file_; }
    const Json& Root() const { return root_; }
    // A scene or template (a tree of scene objects) rather than a data asset.
    bool IsSceneNode() const;
    // The node at `path`, or nullptr when the path leads nowhere.
    const Json* Node(const NodePath& path) const;

    // Applies `change` to the JSON as one step of the history. With a merge key equal to the
    // previous edit's, it joins that step. The change may throw; the document is then as before.
    void Edit(const std::function<void(Json& root)>& change, const std::string& mergeKey = {});
    // Ends the current merge: the next edit is a step of its own.
    void EndMerge() { mergeKey_.clear(); }
    bool Undo();
    bool Redo();
    // Forgets the steps that Redo would bring back (an undone edit that broke the level).
    void DiscardRedo() { redo_.clear(); }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Counts every change, undo and redo: a view rebuilds when it moves.
    int Revision() const { return revision_; }
    bool Dirty() const { return neverSaved_ || root_ != saved_; }
    // Not saved to its file yet: a save should ask where.
    bool NeverSaved() const { return neverSaved_; }

    // The text a save would write: the file's own text wherever nothing changed.
    std::string Text() const;
    // Writes next to the file and renames it over the target, so a failed save leaves the old
    // file whole. Throws engine::AssetError naming the file. An empty `file` saves in place.
    void Save(const std::string& file = {});

private:
    std::string file_;
    std::string text_;  // as last read or saved
    Json saved_;        // the parse of text_
    Json root_;
    std::vector<Json> undo_, redo_;
    std::string mergeKey_;
    int revision_ = 0;
    bool neverSaved_ = false;
};

// Writes `text` next to `file` and renames it over the file, so a failed write leaves the old
// file whole. Throws engine::AssetError naming the file.
void WriteFileAtomically(const std::string& file, const std::string& text);

// Helpers over nodes of a scene document.
Json* NodeAt(Json& root, const NodePath& path);
const Json* NodeAt(const Json& root, const NodePath& path);

}  // namespace editor
