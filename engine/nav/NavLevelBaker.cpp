/*
 * Bakes navigation data for a level held as JSON and splices it into the original text. BakeFile
 * reads the file, has BakeJson build the scene and run the collector and baker, then passes the
 * Base64 text to SetLevelBytes and writes the result through a temporary file. The JSON is handled
 * twice: the scene is built from a parsed copy, while Scanner finds byte positions in the raw
 * text, because dumping the parsed tree would reformat the file. Scanner does no syntax checks, so
 * parsing must succeed before it runs.
 */
#include "engine/nav/NavLevelBaker.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/nav/Base64.h"
#include "engine/nav/NavGeometryCollector.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Walks JSON text that nlohmann has already accepted, keeping byte positions, to find the
// root Level component and the span of its "bytes" value.
class Scanner {
public:
    // Holds a reference, so the text must outlive the scanner. A scanner is good for one FindLevel
    // call, as the position is not rewound.
    explicit Scanner(const std::string& s) : s_(s) {}

    // Positions are byte offsets into the scanned text, with the ends exclusive.
    struct Found {
        bool found = false;
        std::size_t valueBegin = 0, valueEnd = 0;  // of "bytes", when present
        bool hasBytes = false;
        std::size_t lastValueEnd = 0;  // end of the component's last member, for an insert
        bool empty = true;
    };

    // Looks at the root object's own "components" array; other members, "children" included, are
    // stepped over whole, so a Level deeper in the tree is not matched.
    Found FindLevel() {
        Found out;
        Ws();
        if (Peek() != '{') return out;
        ++i_;
        Ws();
        while (Peek() != '}') {
            const std::string key = String();
            Ws();
            ++i_;  // ':'
            Ws();
            if (key == "components" && Peek() == '[') {
                ++i_;
                Ws();
                while (Peek() != ']') {
                    // Once a Level is found, the remaining components are skipped, so the first
                    // one wins.
                    if (Peek() == '{' && !out.found) {
                        Found c = Component();
                        if (c.found) out = c;
                    } else {
                        Skip();
                    }
                    Ws();
                    if (Peek() == ',') ++i_;
                    Ws();
                }
                ++i_;
            } else {
                Skip();
            }
            Ws();
            if (Peek() == ',') ++i_;
            Ws();
        }
        return out;
    }

private:
    // Reads one component object from its opening brace to just past the closing one. The members
    // may come in any order: the span of "bytes" is noted even before "type" has shown whether
    // this is a Level, and the caller drops the result if it is not.
    Found Component() {
        Found f;
        ++i_;  // '{'
        Ws();
        while (Peek() != '}') {
            const std::string key = String();
            Ws();
            ++i_;
            Ws();
            // Taken after the whitespace, so the replaced span starts at the value itself and the
            // spacing after the colon survives.
            const std::size_t begin = i_;
            if (key == "type" && Peek() == '"') {
                f.found = String() == "Level";
            } else {
                Skip();
            }
            if (key == "bytes") {
                f.hasBytes = true;
                f.valueBegin = begin;
                f.valueEnd = i_;
            }
            // Taken before trailing whitespace is passed, so an inserted member lands directly
            // behind the last value and the closing brace keeps its own line and indent.
            f.lastValueEnd = i_;
            f.empty = false;
            Ws();
            if (Peek() == ',') ++i_;
            Ws();
        }
        f.lastValueEnd = f.empty ? i_ : f.lastValueEnd;
        ++i_;
        return f;
    }
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void Ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // The raw text between the quotes (keys and type names here have no escapes).
    std::string String() {
        // Expects to stand on the opening quote. A backslash skips two characters, so an escaped
        // quote does not end the string.
        const std::size_t start = ++i_;
        while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
        // The length uses the position of the closing quote, and the increment then leaves the
        // scanner just behind it.
        return s_.substr(start, (i_++) - start);
    }
    // Steps over one value of any kind. Strings inside objects and arrays go through String(), so
    // a brace or bracket in text does not upset the depth count.
    void Skip() {
        const char c = Peek();
        if (c == '"') {
            String();
        } else if (c == '{' || c == '[') {
            int depth = 0;
            do {
                const char d = Peek();
                if (d == '"') {
                    String();
                    // Jumps to the loop condition; depth is at least 1 here because the first
                    // character was an opening bracket.
                    continue;
                }
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']') --depth;
                ++i_;
            } while (depth > 0 && i_ < s_.size());
        } else {
            while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']' &&
                   s_[i_] != ' ' && s_[i_] != '\n' && s_[i_] != '\r' && s_[i_] != '\t')
                ++i_;
        }
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

// Components of types this program does not link (game code the baker has no use for) are
// dropped from the in-memory copy it builds; the file itself keeps them.
void StripUnknown(json& node, std::set<std::string>& skipped) {
    // Works through the whole tree, emptying the old arrays by moving their elements, so it must
    // be given a copy. Components without a string "type" are kept for the template builder to
    // judge.
    if (!node.is_object()) return;
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        json kept = json::array();
        for (json& c : *it) {
            if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                !TypeRegistry::FindComponent(c["type"].get<std::string>())) {
                // A set, so a type used many times is reported once, in sorted order.
                skipped.insert(c["type"].get<std::string>());
                continue;
            }
            kept.push_back(std::move(c));
        }
        *it = std::move(kept);
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (json& child : *it) StripUnknown(child, skipped);
}

// The null default makes a component without "type", or with one that is not a string, compare
// unequal instead of throwing.
bool HasRootLevel(const json& root) {
    auto it = root.find("components");
    if (it == root.end() || !it->is_array()) return false;
    for (const json& c : *it)
        if (c.is_object() && c.value("type", json()) == "Level") return true;
    return false;
}

}  // namespace

// Works on the text alone and touches no file, which lets it serve unsaved text too.
std::optional<std::string> NavLevelBaker::SetLevelBytes(const std::string& text,
                                                        const std::string& base64,
                                                        std::string& error) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    if (!HasRootLevel(parsed)) {
        error = "components: the root object has no component of type \"Level\"";
        return std::nullopt;
    }
    // The parsed tree has confirmed that a Level exists; this second search gets its place in the
    // text.
    const Scanner::Found f = Scanner(text).FindLevel();
    if (!f.found) {
        error = "components: the root object has no component of type \"Level\"";
        return std::nullopt;
    }
    // The Base64 alphabet has no quotes or backslashes, so the value needs no JSON escaping.
    const std::string value = "\"" + base64 + "\"";
    std::string out = text;
    // Replacing covers the old value whatever its type, quotes included. Without one, {"type":
    // "Level"} becomes {"type": "Level", "bytes": "..."}; the leading comma is left out when the
    // object had no members.
    if (f.hasBytes)
        out.replace(f.valueBegin, f.valueEnd - f.valueBegin, value);
    else
        out.insert(f.lastValueEnd, (f.empty ? "\"bytes\": " : ", \"bytes\": ") + value);
    return out;
}

bool NavLevelBaker::BakeFile(const std::string& file, Resources& resources,
                             const NavBakeSettings& settings, std::string& error, Report* report) {
    // Binary mode here and for the output keeps line endings as they are, and makes the scanner's
    // offsets match the file's bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Closed early, since some platforms refuse to rename over a file that is still open.
    in.close();

    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = file + ": not a JSON object";
        return false;
    }
    // Stands in when the caller wants no report.
    Report local;
    auto base64 = BakeJson(root, file, resources, settings, error, report ? report : &local);
    if (!base64) return false;
    std::string bakeError;
    auto patched = SetLevelBytes(text, *base64, bakeError);
    if (!patched) {
        error = file + ": " + bakeError;
        return false;
    }

    // Written next to the file and renamed over it, so a failed write leaves the old file.
    const std::string temp = file + ".baking";
    {
        // The enclosing block closes this stream before the rename below.
        std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
        outFile << *patched;
        // Buffered data may fail only when it reaches the disk, so the state is checked after a
        // flush; a failed open ends up here as well.
        if (!outFile.flush()) {
            error = file + ": cannot write " + temp;
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        // The message is built before the clean-up, because remove overwrites ec.
        error = file + ": cannot replace the file (" + ec.message() + ")";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Runs strip, build, collect, bake and encode in that order and writes nothing to disk. The
// caller's JSON stays unchanged.
std::optional<std::string> NavLevelBaker::BakeJson(const json& original, const std::string& file,
                                                   Resources& resources,
                                                   const NavBakeSettings& settings,
                                                   std::string& error, Report* report) {
    if (!original.is_object() || !HasRootLevel(original)) {
        error = file + ": components: the root object has no component of type \"Level\"";
        return std::nullopt;
    }
    json root = original;
    std::set<std::string> skipped;
    StripUnknown(root, skipped);

    std::shared_ptr<Template> level;
    // Turns the template builder's exception into the error string the other steps use.
    try {
        level = Template::Build(root, file, resources);
    } catch (const AssetError& e) {
        error = e.what();
        return std::nullopt;
    }
    const NavGeometry geometry = NavGeometryCollector::Collect(*level->Root(), settings);
    std::string bakeError;
    auto data = NavMeshBaker::Bake(geometry, settings, bakeError);
    if (!data) {
        error = file + ": " + bakeError;
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes = data->Serialize();
    // Filled once the bake has succeeded; on an earlier failure the caller's report is left as it
    // was.
    if (report) {
        report->layers = static_cast<int>(data->layers.size());
        report->bytes = bytes.size();
        report->skippedTypes.assign(skipped.begin(), skipped.end());
    }
    return Base64::Encode(bytes);
}

}  // namespace engine
