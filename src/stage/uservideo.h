#pragma once

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/result.h"
#include "stage/gallerypicker.h"
#include "stage/progressviewcontroller.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class VellumcastViewController;

// The user's own video for the desk's TV: the source bubble, the picker, the cut on a thread of
// its own behind the progress overlay, and the frames the TV then loops. Main thread only, but
// for the cut, which reports back to the main thread.
class UserVideo : public QObject
{
  public:
    explicit UserVideo(VellumcastViewController& desk);
    // A cut still running reports to this object; it ends first.
    ~UserVideo() override;
    UserVideo(const UserVideo&) = delete;
    UserVideo& operator=(const UserVideo&) = delete;

    // With a camera the source bubble, without one the picker at once.
    void toggleGalleryBubble();
    // The source bubble, hidden, over the desk.
    void initGalleryPicker();
    void hideGalleryPicker();
    // Pauses the stage (stopping a recording) and puts the picker up.
    void openMediaPickerWithCamera(bool camera);
    // The picker closed without a choice: the stage goes on, and the full-screen ad waits its
    // whole time again.
    void popoverControllerDidDismissPopover();
    void updateProgressInMainThread(int value);
    void updateFrameCountInMainThread(int count);
    // "AD" while the TV plays ads, else "CAMERA" or "FILE" after where the video came from.
    [[nodiscard]] QString getNewsVideoTypeStr() const;
    [[nodiscard]] static bool deviceSupportsVideoGallery();

    [[nodiscard]] GalleryPicker* galleryPicker() const { return m_galleryPicker; }
    // The video's frames; empty while the TV plays ads.
    [[nodiscard]] const QStringList& videoAdAnimationImages() const { return m_videoAdAnimationImages; }
    [[nodiscard]] bool videoFromCamera() const { return m_videoFromCamera; }
    [[nodiscard]] ProgressViewController* promoProgress() const { return m_promoProgress; }
    [[nodiscard]] bool isCuttingVideo() const { return m_cutting; }

  private:
    void imagePickerControllerDidCancel();
    // Covers the stage with the progress overlay and cuts the movie on a thread of its own.
    void didFinishPickingMedia(const QString& path);
    // Background thread: the cut, reported to the main thread as it goes and when it ends.
    void extractImagesFromVideo(const QString& path, bool fromCamera, bool rotate);
    void extractFinished(const platform::Result<QStringList>& cut);
    void waitForCut();

    VellumcastViewController& m_desk;
    QStringList m_videoAdAnimationImages;
    bool m_videoFromCamera = false;
    bool m_shouldRotateVideo = false;
    bool m_cutting = false;
    QPointer<ProgressViewController> m_promoProgress;
    QPointer<GalleryPicker> m_galleryPicker;
    // One cut at a time, on a thread of its own.
    platform::BackgroundTasks m_cut{1};
};
