#pragma once

#include <QStringList>

namespace platform::ffmpeg {

// The FFmpeg libraries opened so far by their short names ("avcodec", "avfilter", ...). The
// program calls FFmpeg through entry points of its own that open a library at the first call
// of one of its functions, so that a stage that never exports or cuts a movie does not carry
// them and the libraries they pull in.
[[nodiscard]] QStringList loadedLibraries();

// Opens every FFmpeg library on a background thread, once, ahead of a use that is coming
// (a recording that will be saved or exported): opening them and the libraries they pull in
// takes tens of milliseconds, which the first call on the main thread would otherwise wait.
void openInBackground();

} // namespace platform::ffmpeg
