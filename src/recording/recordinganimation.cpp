#include "recording/recordinganimation.h"

#include "engine/framestore.h"
#include "platform/ui/imageview.h"
#include "recording/animrecording.h"

#include <QGraphicsOpacityEffect>

RecordingAnimation::RecordingAnimation(AnimRecording* recording) : m_animRecording(recording)
{
    setRepeatCount(1);
    m_imagesFolderName = QStringLiteral("Zorb_Recording");
}

RecordingAnimation::~RecordingAnimation()
{
    hideAllLayerViews();
}

void RecordingAnimation::play(platform::ImageView* view)
{
    setWaitForSoundSync(true);
    m_baseImgView = view;
    m_totalFramesPlayed = 0;
    // Every overlay view exists, hidden, before the first frame.
    if (m_animRecording) {
        for (const QString& key : m_animRecording->getLayersKeys()) {
            (void)getImageViewForLayerImage(key);
        }
    }
    SoundAnimation::play(view);
}

platform::ImageView* RecordingAnimation::getImageViewForLayerImage(const QString& key)
{
    auto it = m_layerViews.find(key);
    if (it != m_layerViews.end() && it->second) {
        return it->second;
    }
    auto* view = new platform::ImageView(m_baseImgView);
    view->setObjectName(QStringLiteral("recordingLayer") + key);
    view->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->hide();
    m_layerViews[key] = view;
    return view;
}

QString RecordingAnimation::nextFramePath()
{
    if (!m_animRecording) {
        return {};
    }
    const auto& frames = m_animRecording->imagePaths();
    if (m_totalFramesPlayed < 0 || m_totalFramesPlayed >= int(frames.size())) {
        return {};
    }
    const AnimLayeredImage& frame = frames[std::size_t(m_totalFramesPlayed)];
    // Overlays change even for a frame the clock only records while catching up, so they never
    // fall behind the base picture.
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        platform::ImageView* view = getImageViewForLayerImage(e.layerIndexKey());
        if (e.isNullImage()) {
            view->setImage(QImage());
            view->hide();
            continue;
        }
        if (e.imageBox.isEmpty()) {
            const QImage image = loadCachedImageWithPath(*e.imagePath);
            view->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
            view->setImage(image);
            // At its own size in points: a retina picture holds two pixels to the point.
            view->setGeometry(QRect(e.imagePosition.toPoint(), image.deviceIndependentSize().toSize()));
        } else {
            // A picture its view fitted into a box (a TV frame, of any size) is fitted there
            // again, decoded as the stage decoded it.
            view->setContentMode(platform::ImageView::ContentMode::AspectFit);
            view->setImage(shownFrameStore().image(*e.imagePath));
            view->setGeometry(QRectF(e.imagePosition, e.imageBox).toRect());
        }
        if (e.imageOpacity < 1.0f) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(view);
                view->setGraphicsEffect(effect);
            }
            effect->setOpacity(qreal(e.imageOpacity));
        } else if (view->graphicsEffect()) {
            view->setGraphicsEffect(nullptr);
        }
        view->show();
        view->raise();
    }
    m_totalFramesPlayed += 1;
    // A frame without a base picture still takes its tick.
    return frame.baseImagePath().isNull() ? QStringLiteral("") : frame.baseImagePath();
}

void RecordingAnimation::onAnimationFinished()
{
    hideAllLayerViews();
}

void RecordingAnimation::hideAllLayerViews()
{
    for (auto& [key, view] : m_layerViews) {
        delete view.data();
    }
    m_layerViews.clear();
}

void RecordingAnimation::subLayersCleanup()
{
    hideAllLayerViews();
    if (m_baseImgView) {
        const auto children = m_baseImgView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(children);
    }
}
