#pragma once

// Scripted edits: a text file of editor commands, one a line, run without a window
// (tiptoe-edit --script FILE). Blank lines and lines starting with # are skipped.
//
//   open Levels/Level1 Variant     open a level (a resources path or a file)
//   drop Walls/Wall X Z [YAW]      place a template on the floor at (X, Z); it is then selected
//   select NAME                    select the first object of that name
//   move X Z                       move the selection to (X, Z) on the floor
//   turn YAW                       turn the selection to YAW degrees about the vertical
//   duplicate | delete | undo | redo
//   bake                           bake the navmesh into the level
//   check                          run the level's checks; each finding is reported
//   save [FILE]                    save (in place, or to FILE)

#include <iosfwd>
#include <string>

namespace editor {

class EditorSession;

// Runs every command; stops at the first that fails and gives "FILE:LINE: reason", or empty
// on success. Each command done is reported on `log`.
std::string RunEditScript(EditorSession& session, const std::string& file, std::ostream& log);

}  // namespace editor
