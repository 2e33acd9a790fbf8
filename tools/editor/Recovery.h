#pragma once

// Recovery copies: while a level has changes that are not saved, a copy of what the editor
// holds is written beside the level ("Level4 Variant.json.recovery") at most `interval`
// seconds after the first change it does not hold yet. A save or a discard removes it; an
// editor that was killed leaves it, and the next start offers it back.

#include <string>
#include <vector>

#include "tools/editor/LevelDocument.h"

namespace editor {

// The recovery copy of a level file.
std::string RecoveryFileOf(const std::string& levelFile);

class RecoveryKeeper {
public:
    explicit RecoveryKeeper(double intervalSeconds = 30) : interval_(intervalSeconds) {}

    // Called every frame with the open document (or none) and the time in seconds. Writes the
    // copy when it is due; returns the copy's file when it wrote one. Throws engine::AssetError
    // when the copy cannot be written.
    std::string Tick(const LevelDocument* doc, double now);
    // The document was saved or its changes thrown away: its copy goes.
    void Forget(const LevelDocument& doc);
    double Interval() const { return interval_; }

private:
    double interval_;
    std::string file_;  // the level whose changes are being followed
    int writtenRevision_ = -1;
    double pendingSince_ = -1;
};

struct RecoveryCopy {
    std::string level;  // the level file the copy belongs to (it may not exist: a new level)
    std::string copy;   // the recovery file
    std::string when;   // its time, "2027-01-02 14:55"
};

// Recovery copies left in the resources' Levels folder, newest first.
std::vector<RecoveryCopy> FindRecoveryCopies(const std::string& assetsRoot);

// The level with the copy's contents, as unsaved changes over the file on disk (an undo gives
// the file back), or as a level never saved when the file is gone. Throws engine::AssetError
// naming the copy when it cannot be read.
LevelDocument Recover(const RecoveryCopy& copy);

}  // namespace editor
