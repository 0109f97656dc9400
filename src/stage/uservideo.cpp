/*
 * Lets the desk's user pick a video from the camera or the gallery and cuts it into frames in a
 * background run, which then replaces the desk's frame list. openMediaPickerWithCamera pauses the
 * desk and opens the picker. A picked path goes to didFinishPickingMedia, which shows a progress
 * view, sets m_cutting and starts the cut. Progress, frame counts and the result are posted back
 * to the main thread, each guarded by a QPointer to this object. extractFinished swaps in the
 * frames or shows a failure alert, and both it and a cancel end by resuming the desk.
 */
#include "stage/uservideo.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxuidevicehardware.h"
#include "platform/foundation/backgroundwork.h"
#include "platform/foundation/freedmemory.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/trace.h"
#include "platform/media/mediapicker.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "stage/uservideocut.h"
#include "stage/vellumcastviewcontroller.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString localized(const char* english)
{
    return QCoreApplication::translate("VellumcastViewController", english);
}

} // namespace

UserVideo::UserVideo(VellumcastViewController& desk) : m_desk(desk) {}

// Waits so the run, which calls into this object, has ended before the object goes.
UserVideo::~UserVideo()
{
    waitForCut();
}

void UserVideo::toggleGalleryBubble()
{
    // Also goes straight to the gallery while the picker has not been built.
    if (!platform::MediaPicker::shared().isCameraAvailable() || !m_galleryPicker) {
        // No camera, so no source to choose: the picker comes at once.
        m_desk.openGallery();
        return;
    }
    m_galleryPicker->setHidden(!m_galleryPicker->isHidden());
    // On top of whatever came up since, the next time it shows.
    m_galleryPicker->raise();
}

void UserVideo::initGalleryPicker()
{
    // Built once, and only once the desk has a view; it starts hidden, at a device-dependent
    // origin with an empty size.
    if (m_galleryPicker || !m_desk.view()) {
        return;
    }
    const QPoint origin = platform::Device::isTablet() ? QPoint(718, 504) : QPoint(326, 186);
    m_galleryPicker = new GalleryPicker(QRect(origin, QSize()), &m_desk, m_desk.view());
    m_galleryPicker->hide();
    m_galleryPicker->raise();
}

void UserVideo::hideGalleryPicker()
{
    if (m_galleryPicker) {
        m_galleryPicker->hide();
    }
}

bool UserVideo::deviceSupportsVideoGallery()
{
    static const QStringList oldest{QStringLiteral("iPhone1,1"), QStringLiteral("iPhone1,2"),
                                    QStringLiteral("iPod1,1"), QStringLiteral("iPod2,1")};
    // False only for the four listed models.
    return !oldest.contains(KsxUIDeviceHardware::platform());
}

QString UserVideo::getNewsVideoTypeStr() const
{
    // "AD" until a cut has supplied frames; after that, the source of the latest picker opening.
    if (m_videoAdAnimationImages.isEmpty()) {
        return QStringLiteral("AD");
    }
    return m_videoFromCamera ? QStringLiteral("CAMERA") : QStringLiteral("FILE");
}

void UserVideo::openMediaPickerWithCamera(bool camera)
{
    // One cut at a time: the transcoder and the cut's folder serve one run.
    if (m_cutting) {
        return;
    }
    m_desk.pauseAnimations();
    m_desk.stopRecording();
    // Each pick starts unrotated and records its source for the cut.
    m_shouldRotateVideo = false;
    m_videoFromCamera = camera;
    // The picker's answer can come after this object is gone; the QPointer turns that into a
    // no-op.
    QPointer<UserVideo> self(this);
    platform::MediaPicker::shared().pickVideo(m_desk.view(), [self](const std::optional<QString>& path) {
        if (!self) {
            return;
        }
        if (path) {
            self->didFinishPickingMedia(*path);
        } else {
            self->imagePickerControllerDidCancel();
        }
    });
    // Logged as soon as the picker opens, whether or not a video follows.
    KsxAnalitics::event(
        QStringLiteral("LoadVideo"),
        {{QStringLiteral("source"), camera ? QStringLiteral("camera") : QStringLiteral("gallery")}});
}

void UserVideo::imagePickerControllerDidCancel()
{
    // The dialog has closed itself: nothing to dismiss, the rest is a dismissal's.
    popoverControllerDidDismissPopover();
}

void UserVideo::popoverControllerDidDismissPopover()
{
    m_desk.resetFullScreenAdTimer();
    m_desk.resumeAnimations();
}

void UserVideo::didFinishPickingMedia(const QString& path)
{
    // A pick that arrives during a cut is ignored.
    if (m_cutting) {
        return;
    }
    // Any older progress view is deleted first; deleting a null pointer does nothing.
    delete m_promoProgress.data();
    m_promoProgress = new ProgressViewController(100, m_desk.view());
    m_promoProgress->setAttribute(Qt::WA_NoMousePropagation);
    m_promoProgress->show();
    m_promoProgress->raise();
    platform::Trace::event(QStringLiteral("view-shown"), m_promoProgress->objectName());
    // The idle timer stays off until extractFinished.
    platform::Application::shared().setIdleTimerDisabled(true);
    m_cutting = true;
    // The flag is set before the wait, and the wait lets any earlier run end before m_cut starts
    // again.
    waitForCut();
    // The work is counted from now, not from when the thread gets going: the stage driver's
    // clock must not move on in between.
    auto busy = std::make_shared<platform::BackgroundWork::Token>();
    // The source and rotation flags are copied, so later changes do not affect this run; the busy
    // token is released only after the work and the memory release.
    m_cut.start([this, path, camera = m_videoFromCamera, rotate = m_shouldRotateVideo,
                 busy = std::move(busy)]() mutable {
        extractImagesFromVideo(path, camera, rotate);
        platform::giveBackFreedMemory();
        busy.reset();
    });
}

void UserVideo::extractImagesFromVideo(const QString& path, bool fromCamera, bool rotate)
{
    QPointer<UserVideo> self(this);
    const UserVideoCut::Request request{path, UserVideoCut::frameSize(), fromCamera, rotate,
                                        UserVideoCut::cutFolderPath()};
    auto cut = UserVideoCut::run(
        request,
        [self](int value) {
            // These callbacks run on the background thread, so each update is posted to the main
            // thread.
            platform::MainThread::post([self, value] {
                if (self) {
                    self->updateProgressInMainThread(value);
                }
            });
        },
        [self](int count) {
            platform::MainThread::post([self, count] {
                if (self) {
                    self->updateFrameCountInMainThread(count);
                }
            });
        });
    // The result is posted as well; the run still has its last steps after this.
    platform::MainThread::post([self, cut = std::move(cut)] {
        if (self) {
            self->extractFinished(cut);
        }
    });
}

void UserVideo::updateProgressInMainThread(int value)
{
    if (m_promoProgress) {
        m_promoProgress->updateProgress(value);
    }
}

void UserVideo::updateFrameCountInMainThread(int count)
{
    if (m_promoProgress) {
        m_promoProgress->updateFrameCount(count);
    }
}

void UserVideo::extractFinished(const platform::Result<QStringList>& cut)
{
    m_cutting = false;
    // The posting run may still be finishing its last steps; this waits for them before a new cut
    // can start.
    waitForCut();
    if (m_promoProgress) {
        platform::Trace::event(QStringLiteral("view-closed"), m_promoProgress->objectName());
        delete m_promoProgress.data();
    }
    platform::Application::shared().setIdleTimerDisabled(false);

    // The frames the TV shows are replaced only by a cut that gave frames.
    platform::Result<QStringList> frames =
        cut ? UserVideoCut::swapIn(UserVideoCut::cutFolderPath(), UserVideoCut::userPickedVideoPath())
            : platform::Result<QStringList>(std::unexpected(cut.error()));
    if (frames) {
        m_videoAdAnimationImages = *frames;
        // The transcoder has turned the picture, when it had to.
        m_shouldRotateVideo = false;
    } else {
        // On any failure the cut folder is removed and the old frame list is kept.
        platform::logWarning(QStringLiteral("user video: %1").arg(frames.errorMessage()));
        QDir(UserVideoCut::cutFolderPath()).removeRecursively();
        auto* alert = new platform::AlertView(
            localized("Video converting failed"),
            localized("This file cannot be played as a video. Please choose another one."), localized("OK"));
        alert->show();
    }
    // The desk resumes in both outcomes.
    m_desk.resetFullScreenAdTimer();
    m_desk.resumeAnimations();
}

void UserVideo::waitForCut()
{
    m_cut.wait();
}
