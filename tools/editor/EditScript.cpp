/*
 * Plays a text file of commands into an editor session, one line at a time. Each line is split
 * into its first word and a stream over the rest; the stream goes to the matching session call,
 * and the answer is an error text, empty for success. The session is synced after each command, so
 * the next one works on live objects that match the document. The first error ends the run.
 */
#include "tools/editor/EditScript.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/Asset.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/LevelCheck.h"

namespace editor {

namespace {

// Takes up to `most` numbers and then wants the line to be finished. "move 1 2 3" has a most of 2,
// so 1 and 2 are read, "3" is left over and the result is false.
bool Numbers(std::istringstream& in, std::vector<float>& out, size_t least, size_t most) {
    float v;
    while (out.size() < most && in >> v) out.push_back(v);
    // A number read that fails at the end of the line leaves the stream failed, and the check for
    // a leftover word would then fail whatever follows.
    in.clear();
    std::string rest;
    return out.size() >= least && !(in >> rest);
}

std::string RunLine(EditorSession& s, const std::string& command, std::istringstream& in,
                    std::ostream& log) {
    std::vector<float> n;
    if (command == "open") {
        std::string path;
        // Takes the rest of the line, not one word, because names such as "Levels/Level1 Variant"
        // hold spaces.
        std::getline(in >> std::ws, path);
        if (path.empty()) return "open needs a level";
        try {
            s.Open(path);
        } catch (const engine::AssetError& e) {
            return e.what();
        }
        return {};
    }
    if (!s.IsOpen()) return "open a level first";
    if (command == "drop") {
        std::string templatePath;
        in >> templatePath;
        if (templatePath.empty() || !Numbers(in, n, 2, 3))
            return "drop needs a template, X and Z (and a turn)";
        // The second number is Z, not Y, and the grid of 0 leaves the point unsnapped.
        return s.Drop(templatePath, {n[0], 0, n[1]}, 0, n.size() > 2 ? n[2] : 0);
    }
    if (command == "select") {
        std::string name;
        std::getline(in >> std::ws, name);
        auto found = FindByName(s.Doc().Root(), name);
        if (!found) return "no object called '" + name + "'";
        s.selection = found;
        return {};
    }
    if (command == "move") {
        if (!Numbers(in, n, 2, 2)) return "move needs X and Z";
        return s.MoveSelection({n[0], 0, n[1]});
    }
    if (command == "turn") {
        if (!Numbers(in, n, 1, 1)) return "turn needs an angle in degrees";
        return s.TurnSelection(n[0]);
    }
    if (command == "duplicate") return s.DuplicateSelection();
    if (command == "delete") return s.DeleteSelection();
    if (command == "undo") return s.Undo() ? "" : "nothing to undo";
    if (command == "redo") return s.Redo() ? "" : "nothing to redo";
    if (command == "bake") return s.Bake(EditorSession::DefaultBakeSettings());
    if (command == "check") {
        std::string rest;
        if (in >> rest) return "check takes nothing";
        // Findings only go to the log; they do not stop the script.
        for (const Finding& f : CheckLevel(s)) log << "tiptoe-edit: check: " << f.text << "\n";
        return {};
    }
    if (command == "save") {
        std::string file;
        std::getline(in >> std::ws, file);
        try {
            s.Save(file);
        } catch (const engine::AssetError& e) {
            return e.what();
        }
        return {};
    }
    return "unknown command '" + command + "'";
}

}  // namespace

std::string RunEditScript(EditorSession& session, const std::string& file, std::ostream& log) {
    std::ifstream in(file);
    if (!in) return file + ": cannot be read";
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string command;
        // Skipped lines still advance `number`, so errors name the line as counted in the file.
        if (!(words >> command) || command[0] == '#') continue;
        if (std::string error = RunLine(session, command, words, log); !error.empty())
            return file + ":" + std::to_string(number) + ": " + error;
        // Returns at once when the command has already built the document's current revision.
        if (std::string error = session.Sync(); !error.empty())
            return file + ":" + std::to_string(number) + ": " + error;
        log << "tiptoe-edit: " << line << "\n";
    }
    return {};
}

}  // namespace editor
