/*
 * Registers an opener for the gallery service with the stage's services. Each call of that opener
 * creates a GalleryPresentation, which presents a media preview controller modally from the given
 * presenter and acts as its delegate. When the gallery calls closeMediaView, the presentation
 * dismisses it if it is still shown, schedules both objects for deletion and runs the closed
 * callback.
 */
#include "stage/galleryscreenentry.h"

#include "gallery/medialisttableview.h"
#include "gallery/mediapreviewviewcontroller.h"
#include "stage/stageservices.h"

#include <QPointer>

namespace {

// Lives as long as the gallery it presents; tells the stage once when the gallery closes.
class GalleryPresentation : public QObject, public MediaPreviewDelegate
{
  public:
    // Parented to the presenter, so it goes with the presenter even if the gallery never closes.
    GalleryPresentation(platform::ViewController* presenter, std::function<void()> closed)
        : QObject(presenter), m_presenter(presenter), m_closed(std::move(closed))
    {
        m_gallery = new MediaPreviewViewController(this, presenter);
        presenter->presentModalViewController(m_gallery, true);
    }

    void closeMediaView() override
    {
        // Dismisses only while this gallery is still the presenter's modal, so a screen shown in
        // its place stays up.
        if (m_presenter && m_presenter->modalViewController() == m_gallery) {
            m_presenter->dismissModalViewControllerAnimated(true);
        }
        if (m_gallery) {
            m_gallery->deleteLater();
        }
        deleteLater();
        // std::exchange empties m_closed before the call, so a second closeMediaView does not tell
        // the stage twice.
        if (auto closed = std::exchange(m_closed, nullptr)) {
            closed();
        }
    }

  private:
    QPointer<platform::ViewController> m_presenter;
    QPointer<MediaPreviewViewController> m_gallery;
    std::function<void()> m_closed;
};

} // namespace

void GalleryScreenEntry::install()
{
    if (StageServices::hasOpener(StageServices::Service::Gallery)) {
        return;
    }
    StageServices::setOpener(StageServices::Service::Gallery,
                             [](platform::ViewController* presenter, std::function<void()> closed) {
                                 if (!presenter) {
                                     return false;
                                 }
                                 new GalleryPresentation(presenter, std::move(closed));
                                 return true;
                             });
}
