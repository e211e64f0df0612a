// The undo snapshot taken before every change of the drawing.
#pragma once

// Takes the snapshot under the operation's name; false when memory runs
// out (the caller goes on without undo).
bool SetupUndo(const char* name);
