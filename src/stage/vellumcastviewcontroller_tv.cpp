// The news desk's TV: built over its rectangle of the desk at its own recording layer, in ad mode
// until the user has cut a video of their own, started, paused, hidden and rebuilt with the stage.

#include "stage/vellumcastviewcontroller.h"

#include "ads/videoadanimatedview.h"
#include "platform/ui/imageview.h"
#include "stage/stagelayout.h"

void VellumcastViewController::initPromoAnim()
{
    removePromoAd();
    std::optional<QStringList> frames;
    // Only frames that exist make the user's video; without them the TV plays the ads.
    if (!m_videoAdAnimationImages.isEmpty()) {
        frames = m_videoAdAnimationImages;
    }
    auto* tv = new VideoAdAnimatedView(kPromoAdLayer, frames, view());
    tv->setObjectName(QStringLiteral("promoAdView"));
    tv->setContentMode(platform::ImageView::ContentMode::AspectFit);
    tv->setGeometry(StageLayout::current().tv);
    tv->setDelegate(this);
    // The TV is part of the desk's picture: above the anchors, below every control.
    tv->lower();
    if (m_myAnimatedView) {
        m_myAnimatedView->lower();
    }
    if (m_backgroundImage) {
        m_backgroundImage->lower();
    }
    tv->setHidden(m_isAnimationsReplayInProgress);
    if (!m_isAnimationsReplayInProgress) {
        tv->show();
    }
    m_promoAdView = tv;
}

void VellumcastViewController::playPromoAd()
{
    initPromoAnim();
    if (m_promoAdView) {
        m_promoAdView->play();
    }
}

void VellumcastViewController::pausePromoAd()
{
    if (m_promoAdView) {
        m_promoAdView->pauseMe();
    }
}

void VellumcastViewController::removePromoAd()
{
    if (!m_promoAdView) {
        return;
    }
    VideoAdAnimatedView* tv = m_promoAdView;
    m_promoAdView = nullptr;
    tv->removeMe();
    // The view may be in the middle of a call of its own (its clip's end): it goes afterwards.
    tv->deleteLater();
}

void VellumcastViewController::pauseCharacterAnimations()
{
    pausePromoAd();
    // Every screen that covers the desk pauses it first; the bubble does not wait under it.
    hideGalleryPicker();
}

void VellumcastViewController::startAnimationReplay()
{
    if (m_promoAdView) {
        m_promoAdView->hide();
    }
    EchopalViewController::startAnimationReplay();
}

void VellumcastViewController::stopAnimationReplay()
{
    if (m_promoAdView) {
        m_promoAdView->show();
    }
    EchopalViewController::stopAnimationReplay();
}
