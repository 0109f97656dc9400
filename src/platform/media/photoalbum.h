#pragma once

#include "platform/foundation/result.h"

#include <QImage>
#include <QString>

#include <functional>

namespace platform {

// The system's photo album. Saving answers once, on the main thread, always after the call has
// returned: the path the album gave the item, or why it could not be saved.
class PhotoAlbum
{
  public:
    using Completion = std::function<void(const Result<QString>& saved)>;

    virtual ~PhotoAlbum() = default;

    // Whether the album can hold this movie at all.
    [[nodiscard]] virtual bool isVideoCompatible(const QString& path) const = 0;
    virtual void saveVideo(const QString& path, Completion completion) = 0;
    virtual void saveImage(const QImage& image, Completion completion) = 0;

    // The program's album: the one installed through SharedInstance<PhotoAlbum>, else the
    // desktop album.
    static PhotoAlbum& shared();
};

} // namespace platform
