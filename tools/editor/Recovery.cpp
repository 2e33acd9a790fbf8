/*
 * Keeps a copy of unsaved changes beside the level file and brings it back later. Tick is meant to
 * be called again and again with the open document and the current time, and writes once a change
 * has waited for the interval. Forget deletes the copy, FindRecoveryCopies lists the copies in the
 * Levels folder, and Recover turns one into a document.
 */
#include "tools/editor/Recovery.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Asset.h"

namespace editor {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSuffix = ".recovery";

std::string TimeOf(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return "?";
    // File times use a clock of their own, so the file's age is measured on that clock and applied
    // to the system clock's present time.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}
}  // namespace

std::string RecoveryFileOf(const std::string& levelFile) {
    // The suffix follows ".json", so the copy's extension is ".recovery" and listings that look
    // for ".json" pass it over.
    return levelFile + kSuffix;
}

std::string RecoveryKeeper::Tick(const LevelDocument* doc, double now) {
    if (!doc) {
        file_.clear();
        return {};
    }
    if (doc->File() != file_) {
        // Another document: what is already in a copy of it is not known, so the first change
        // starts the clock.
        file_ = doc->File();
        // Revisions count up from 0, so -1 equals none of them and a document that arrives with
        // changes is due for a copy.
        writtenRevision_ = doc->Dirty() ? -1 : doc->Revision();
        pendingSince_ = doc->Dirty() ? now : -1;
    }
    // Undoing back to the saved state also stops the clock.
    if (!doc->Dirty() || doc->Revision() == writtenRevision_) {
        pendingSince_ = -1;
        return {};
    }
    // Later changes do not restart the clock. With an interval of 10, changes at 0, 4 and 8 go
    // into one copy at the first tick from 10 on.
    if (pendingSince_ < 0) pendingSince_ = now;
    if (now - pendingSince_ < interval_) return {};
    const std::string copy = RecoveryFileOf(doc->File());
    // Noted before the write: if that throws, the next tick does not try the same revision again,
    // only a later change does.
    writtenRevision_ = doc->Revision();
    pendingSince_ = -1;
    WriteFileAtomically(copy, doc->Text());
    return copy;
}

void RecoveryKeeper::Forget(const LevelDocument& doc) {
    // A copy that does not exist is no error here.
    std::error_code ec;
    fs::remove(RecoveryFileOf(doc.File()), ec);
    if (doc.File() == file_) {
        writtenRevision_ = doc.Revision();
        pendingSince_ = -1;
    }
}

std::vector<RecoveryCopy> FindRecoveryCopies(const std::string& assetsRoot) {
    std::vector<std::pair<fs::file_time_type, RecoveryCopy>> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(assetsRoot) / "Levels", ec)) {
        const std::string name = e.path().filename().string();
        // The length test keeps the subtraction from wrapping below zero and skips a file named
        // just ".recovery".
        if (!e.is_regular_file() || name.size() <= std::string(kSuffix).size() ||
            name.compare(name.size() - std::string(kSuffix).size(), std::string::npos, kSuffix))
            continue;
        const std::string copy = e.path().string();
        found.push_back(
            {fs::last_write_time(e.path(), ec),
             {copy.substr(0, copy.size() - std::string(kSuffix).size()), copy, TimeOf(e.path())}});
    }
    // Newest copies first.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<RecoveryCopy> out;
    for (auto& [t, c] : found) out.push_back(std::move(c));
    return out;
}

LevelDocument Recover(const RecoveryCopy& copy) {
    std::ifstream in(copy.copy, std::ios::binary);
    if (!in) throw engine::AssetError(copy.copy + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    Json recovered;
    try {
        recovered = Json::parse(text.str());
    } catch (const Json::exception& e) {
        throw engine::AssetError(copy.copy + ": malformed JSON (" + std::to_string(e.id) + ")");
    }
    // Without a level file the document stays marked as never saved.
    if (!fs::is_regular_file(copy.level)) return LevelDocument::New(text.str(), copy.level);
    LevelDocument doc = LevelDocument::Load(copy.level);
    // The file on disk is loaded first and the copy applied as one edit, so a single Undo returns
    // to the saved level.
    doc.Edit([&](Json& root) { root = recovered; });
    return doc;
}

}  // namespace editor
