/*
 * Records saves and answers through the scheduler: with the path, "image" for images, or a failure
 * with the set error.
 */
#include "platform/media/fake/fakephotoalbum.h"

#include "platform/foundation/scheduler.h"

namespace platform {

FakePhotoAlbum::~FakePhotoAlbum() = default;

void FakePhotoAlbum::saveVideo(const QString& path, Completion completion)
{
    // Saves are recorded only when no error was set at the time of the call.
    if (m_error.isEmpty()) {
        m_videos << path;
    }
    answer(path, std::move(completion));
}

void FakePhotoAlbum::saveImage(const QImage&, Completion completion)
{
    if (m_error.isEmpty()) {
        ++m_images;
    }
    answer(QStringLiteral("image"), std::move(completion));
}

void FakePhotoAlbum::answer(const QString& path, Completion completion)
{
    std::weak_ptr<int> alive = m_alive;
    Scheduler::shared().after(0, this, [this, alive, path, completion = std::move(completion)] {
        if (alive.expired() || !completion) {
            return;
        }
        // The error is checked again when the answer runs, so a setSaveError() made in between
        // changes the answer but not the record.
        if (m_error.isEmpty()) {
            completion(Result<QString>(path));
        } else {
            completion(Result<QString>(failure(m_error)));
        }
    });
}

} // namespace platform
