#pragma once

#include <QStringList>

namespace platform::ffmpeg {

// The FFmpeg libraries opened so far by their short names ("avcodec", "avfilter", ...). The
// program calls FFmpeg through entry points of its own that open a library at the first call
// of one of its functions, so that a stage that never exports or cuts a movie does not carry
// them and the libraries they pull in.
[[nodiscard]] QStringList loadedLibraries();

} // namespace platform::ffmpeg
