#pragma once

#include "platform/media/photoalbum.h"

namespace platform {

// The album on a desktop is a folder of the user's videos folder named after the program.
// Every item is copied there under a new name, never over an earlier one. A movie belongs there
// when FFmpeg reads it as an MP4 or MOV file with an H.264 or MPEG-4 video stream, what every
// player and phone plays.
class DesktopPhotoAlbum : public PhotoAlbum
{
  public:
    // The album folder; empty means "Vellumcast" under Paths::videos(), looked up at each save.
    explicit DesktopPhotoAlbum(QString folder = {});

    [[nodiscard]] bool isVideoCompatible(const QString& path) const override;
    void saveVideo(const QString& path, Completion completion) override;
    void saveImage(const QImage& image, Completion completion) override;

    [[nodiscard]] QString folder() const;
    // The FFmpeg test alone.
    [[nodiscard]] static bool isPlayableMovie(const QString& path);

  private:
    // The name of a new item: the program and the time, "Vellumcast 2026-05-01 14.03.22".
    [[nodiscard]] static QString newItemStem();
    void answer(Result<QString> saved, Completion completion);

    QString m_folder;
};

} // namespace platform
