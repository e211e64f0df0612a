#include "model/undo.h"

#include "model/object_buffer.h"

bool SetupUndo(const char* name) {
    (void)name;
    // Only the purge of deleted records so far; the snapshot itself arrives
    // with undo and replaces this body.
    RemoveRecords(false);
    objects.documentDirty = 1;
    return true;
}
