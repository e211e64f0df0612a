// Writes the view benchmark's full drawing (about 900 mixed records, a
// third of them turned, some text) as a drawing file, for the scripts that
// time whole renders.
#include <cstdio>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/system/memory.h"
#include "tests/view/full_drawing.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_full_drawing OUT.qmd\n");
        return 2;
    }
    if (!AllocateObjectBlocks()) {
        return 1;
    }
    // As the view benchmark: every kind in each 64 records, the rest plain shapes.
    const fulldrawing::Drawing d =
        fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);
    const BYTE* records = GlobalLock(objects.hObjects);
    const WriteError error = WriteDrawingFile(argv[1], settings, records, objects.objectBytesUsed);
    GlobalUnlock(objects.hObjects);
    FreeObjectBlocks();
    if (error != WriteError::None) {
        std::fprintf(stderr, "write_full_drawing: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d records, %d turned\n", d.records, d.rotated);
    return 0;
}
