#pragma once

#include "platform/foundation/result.h"

#include <QString>

#include <sndfile.h>

namespace platform {

// A sound file open for reading through libsndfile. Only a regular file is opened: a pipe or a
// device would block the reader or never end. Move-only; closes the file when it goes.
class SoundFile
{
  public:
    [[nodiscard]] static Result<SoundFile> openForReading(const QString& path);

    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&& other) noexcept;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile();

    [[nodiscard]] SNDFILE* get() const { return m_file; }
    // What the header says; the frame count is a claim, never a size to allocate.
    [[nodiscard]] const SF_INFO& info() const { return m_info; }

  private:
    SoundFile(SNDFILE* file, int descriptor, const SF_INFO& info)
        : m_file(file), m_descriptor(descriptor), m_info(info)
    {
    }
    void close();

    SNDFILE* m_file = nullptr;
    int m_descriptor = -1;
    SF_INFO m_info{};
};

} // namespace platform
