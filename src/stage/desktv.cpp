#include "stage/desktv.h"

#include "ads/videoadanimatedview.h"
#include "platform/ui/imageview.h"
#include "stage/stagelayout.h"
#include "stage/vellumcastviewcontroller.h"

DeskTv::DeskTv(VellumcastViewController& desk) : m_desk(desk) {}

void DeskTv::rebuild(const QStringList& userVideoFrames)
{
    remove();
    std::optional<QStringList> frames;
    // Only frames that exist make the user's video; without them the TV plays the ads.
    if (!userVideoFrames.isEmpty()) {
        frames = userVideoFrames;
    }
    auto* tv = new VideoAdAnimatedView(kLayer, frames, m_desk.view());
    tv->setObjectName(QStringLiteral("promoAdView"));
    tv->setContentMode(platform::ImageView::ContentMode::AspectFit);
    tv->setGeometry(StageLayout::current().tv);
    tv->setDelegate(&m_desk);
    // The TV is part of the desk's picture: above the anchors, below every control.
    tv->lower();
    if (m_desk.m_myAnimatedView) {
        m_desk.m_myAnimatedView->lower();
    }
    if (m_desk.m_backgroundImage) {
        m_desk.m_backgroundImage->lower();
    }
    tv->setHidden(m_desk.m_isAnimationsReplayInProgress);
    if (!m_desk.m_isAnimationsReplayInProgress) {
        tv->show();
    }
    m_view = tv;
}

void DeskTv::play()
{
    if (m_view) {
        m_view->play();
    }
}

void DeskTv::pause()
{
    if (m_view) {
        m_view->pauseMe();
    }
}

void DeskTv::remove()
{
    if (!m_view) {
        return;
    }
    VideoAdAnimatedView* tv = m_view;
    m_view = nullptr;
    tv->removeMe();
    // The view may be in the middle of a call of its own (its clip's end): it goes afterwards.
    tv->deleteLater();
}

void DeskTv::setHidden(bool hidden)
{
    if (m_view) {
        m_view->setHidden(hidden);
    }
}
