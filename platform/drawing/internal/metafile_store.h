// Where metafile recordings live, for the layer's own modules. Not for the
// program.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/drawing/internal/metafile_internal.h"
#include "platform/handles.h"

namespace platform::detail {

// DeleteDC calls this for a metafile surface that was never closed, so its
// recording is freed with it. Unknown surfaces are ignored.
void ForgetMetafileDc(HDC hdc);

// The records of a closed metafile; null for an unknown handle. Shared, so
// a recording being played or converted survives DeleteMetaFile meanwhile.
std::shared_ptr<const std::vector<MetaRecord>> MetafileRecords(HMETAFILE metafile);

// Recordings held, open and closed: tests use it to find leaks.
std::size_t LiveMetafileRecordings();

}  // namespace platform::detail
