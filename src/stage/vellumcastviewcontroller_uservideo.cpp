// The news desk's user video: the picker, the cut on a thread of its own behind the progress
// overlay, and the frames the TV then loops.

#include "stage/vellumcastviewcontroller.h"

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
#include "stage/progressviewcontroller.h"
#include "stage/stageservices.h"
#include "stage/uservideocut.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Alert texts are looked up with the desk's class name as translation context; without a
// translation the English given is returned.
QString localized(const char* english)
{
    return QCoreApplication::translate("VellumcastViewController", english);
}

} // namespace

void VellumcastViewController::toggleGalleryBubble()
{
    // The picker also comes at once when the bubble has not been built yet.
    if (!platform::MediaPicker::shared().isCameraAvailable() || !m_galleryPicker) {
        // No camera, so no source to choose: the picker comes at once.
        openGallery();
        return;
    }
    // With a camera, each press flips the bubble between shown and hidden.
    m_galleryPicker->setHidden(!m_galleryPicker->isHidden());
    // On top of whatever came up since, the next time it shows.
    m_galleryPicker->raise();
}

void VellumcastViewController::initGalleryPicker()
{
    // Built at most once, and only once the view exists. It starts hidden, with an empty size at a
    // fixed origin that depends on tablet or phone.
    if (m_galleryPicker || !view()) {
        return;
    }
    const QPoint origin = platform::Device::isTablet() ? QPoint(718, 504) : QPoint(326, 186);
    m_galleryPicker = new GalleryPicker(QRect(origin, QSize()), this, view());
    m_galleryPicker->hide();
    m_galleryPicker->raise();
}

void VellumcastViewController::hideGalleryPicker()
{
    if (m_galleryPicker) {
        m_galleryPicker->hide();
    }
}

bool VellumcastViewController::deviceSupportsVideoGallery()
{
    static const QStringList oldest{QStringLiteral("iPhone1,1"), QStringLiteral("iPhone1,2"),
                                    QStringLiteral("iPod1,1"), QStringLiteral("iPod2,1")};
    // False only for the four listed hardware identifiers; every other device, including an
    // unrecognised one, supports the gallery.
    return !oldest.contains(KsxUIDeviceHardware::platform());
}

QString VellumcastViewController::getNewsVideoTypeStr()
{
    // AD while the TV has no user frames, then CAMERA or FILE by the source of the last pick.
    if (m_videoAdAnimationImages.isEmpty()) {
        return QStringLiteral("AD");
    }
    return m_videoFromCamera ? QStringLiteral("CAMERA") : QStringLiteral("FILE");
}

void VellumcastViewController::openMediaPickerWithCamera(bool camera)
{
    // One cut at a time: the transcoder and the cut's folder serve one run.
    if (m_cutting) {
        return;
    }
    // The stage pauses and stops recording while the picker is up; a cancel or the end of the cut
    // resumes it.
    pauseAnimations();
    stopRecording();
    m_shouldRotateVideo = false;
    m_videoFromCamera = camera;
    // The picker answers later; the guard drops the answer if the desk is gone by then.
    QPointer<VellumcastViewController> self(this);
    platform::MediaPicker::shared().pickVideo(view(), [self](const std::optional<QString>& path) {
        if (!self) {
            return;
        }
        if (path) {
            self->didFinishPickingMedia(*path);
        } else {
            self->imagePickerControllerDidCancel();
        }
    });
    KsxAnalitics::event(QStringLiteral("LoadVideo"),
                        {{QStringLiteral("source"), camera ? QStringLiteral("camera") : QStringLiteral("gallery")}});
}

void VellumcastViewController::imagePickerControllerDidCancel()
{
    // The dialog has closed itself: nothing to dismiss, the rest is a dismissal's.
    popoverControllerDidDismissPopover();
}

void VellumcastViewController::popoverControllerDidDismissPopover()
{
    resetFullScreenAdTimer();
    resumeAnimations();
}

void VellumcastViewController::resetFullScreenAdTimer()
{
    services().fullScreenAdInit(true);
}

void VellumcastViewController::didFinishPickingMedia(const QString& path)
{
    if (m_cutting) {
        return;
    }
    // Any earlier overlay is deleted before the new one. The new one counts to 100 and keeps mouse
    // events from passing to the stage beneath it.
    delete m_promoProgress.data();
    m_promoProgress = new ProgressViewController(100, view());
    m_promoProgress->setAttribute(Qt::WA_NoMousePropagation);
    m_promoProgress->show();
    m_promoProgress->raise();
    platform::Trace::event(QStringLiteral("view-shown"), m_promoProgress->objectName());
    // The device must not sleep while the cut runs; extractFinished turns this back on.
    platform::Application::shared().setIdleTimerDisabled(true);
    m_cutting = true;
    // A joinable std::thread must be joined before another is assigned to it, or the assignment
    // terminates the program.
    joinCutThread();
    // The work is counted from now, not from when the thread gets going: the stage driver's
    // clock must not move on in between.
    auto busy = std::make_unique<platform::BackgroundWork::Token>();
    // The camera and rotate flags are copied at start, so a later pick cannot change this run. The
    // token lives until the cut and the memory return are done.
    m_cutThread = std::thread(
        [this, path, camera = m_videoFromCamera, rotate = m_shouldRotateVideo, busy = std::move(busy)]() mutable {
            extractImagesFromVideo(path, camera, rotate);
            platform::giveBackFreedMemory();
            busy.reset();
        });
}

void VellumcastViewController::extractImagesFromVideo(const QString& path, bool fromCamera, bool rotate)
{
    QPointer<VellumcastViewController> self(this);
    const UserVideoCut::Request request{path, UserVideoCut::frameSize(), fromCamera, rotate,
                                        UserVideoCut::cutFolderPath()};
    // Runs on the cut thread. Progress, frame counts and finally the result are each posted to the
    // main thread and dropped there if the desk is gone.
    auto cut = UserVideoCut::run(
        request,
        [self](int value) {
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
    platform::MainThread::post([self, cut = std::move(cut)] {
        if (self) {
            self->extractFinished(cut);
        }
    });
}

void VellumcastViewController::updateProgressInMainThread(int value)
{
    if (m_promoProgress) {
        m_promoProgress->updateProgress(value);
    }
}

void VellumcastViewController::updateFrameCountInMainThread(int count)
{
    if (m_promoProgress) {
        m_promoProgress->updateFrameCount(count);
    }
}

void VellumcastViewController::extractFinished(const platform::Result<QStringList>& cut)
{
    m_cutting = false;
    // The thread posts this as its last step but one, so the join waits only for its memory return
    // and the token's release.
    joinCutThread();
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
        // On failure the partly written cut folder is removed and the previous frames stay, so the
        // TV keeps showing what it showed before.
        platform::logWarning(QStringLiteral("user video: %1").arg(frames.errorMessage()));
        QDir(UserVideoCut::cutFolderPath()).removeRecursively();
        auto* alert = new platform::AlertView(
            localized("Video converting failed"),
            localized("This file cannot be played as a video. Please choose another one."), localized("OK"));
        alert->show();
    }
    // Both outcomes restart the full-screen ad's whole wait and resume the stage.
    resetFullScreenAdTimer();
    resumeAnimations();
}

void VellumcastViewController::joinCutThread()
{
    // Does nothing when no thread was started or it has already been joined.
    if (m_cutThread.joinable()) {
        m_cutThread.join();
    }
}
