// The controls around the stage: the record and about buttons, the grid button, the banner
// host and the gallery button. The screens they open (recording and sharing, the apps grid, the
// about screen, the gallery) come with their own subsystems; until a subsystem is present its
// button stays hidden or does nothing.

#include "ksx/ksxanalitics.h"
#include "platform/foundation/trace.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "promo/appsgridnews.h"
#include "stage/echopalviewcontroller.h"
#include "stage/stagelayout.h"

#include <QLabel>

void EchopalViewController::toggleRecording()
{
    // Recording the show is not part of this program yet.
}

void EchopalViewController::positionRecordAndAboutButton()
{
    const StageLayout& layout = StageLayout::current();
    if (m_recordVideoButton) {
        m_recordVideoButton->setGeometry(layout.recordButton);
    }
    if (m_aboutButton) {
        m_aboutButton->setGeometry(layout.aboutButton);
    }
    showBtnMediaPreview(m_btnMedia && !m_btnMedia->isHidden());
}

void EchopalViewController::setRecButtonImage(int index, bool)
{
    if (!m_recordVideoButton) {
        return;
    }
    const QString suffix = platform::Device::isTablet() ? QStringLiteral("-120") : QString();
    m_recordVideoButton->setImage(
        QImage(bundlePath(QStringLiteral("RecButton%1%2.png").arg(index).arg(suffix))));
}

void EchopalViewController::stopAnimationReplay()
{
    m_isAnimationsReplayInProgress = false;
}

void EchopalViewController::stopAnimationRecording(bool)
{
    stopCharacterAnimationRecording();
}

void EchopalViewController::createMediaView()
{
    if (!m_btnMedia) {
        m_btnMedia = new platform::ImageButton(view());
        m_btnMedia->setObjectName(QStringLiteral("btnMedia"));
        m_btnMedia->setImage(
            QImage(bundlePath(platform::Device::isTablet() ? QStringLiteral("movieBlackIpad.png")
                                                           : QStringLiteral("movieBlack.png"))));
        m_btnMedia->setGeometry(platform::Device::isTablet() ? QRect(150, 35, 50, 50)
                                                             : QRect(78, 17, 25, 25));
        m_btnMedia->hide();
    }
}

void EchopalViewController::showBtnMediaPreview(bool)
{
    // The video gallery's lists are not loaded by this program yet, so the gallery button, which
    // shows only when they are ready, stays hidden.
    if (m_btnMedia) {
        m_btnMedia->hide();
    }
}

void EchopalViewController::setGridButton()
{
    if (!m_btnGrid) {
        return;
    }
    m_btnGrid->setText(QString());
    const QImage image = AppsGridNews::sharedAppsGridNews()->getGridItemButtonImage();
    m_btnGrid->setImage(image);
    m_btnGrid->setHidden(m_basicControlsHidden || image.isNull());
}

void EchopalViewController::showGridButton()
{
    setGridButton();
}

void EchopalViewController::showGrid()
{
    if (modalViewController()) {
        return;
    }
    KsxAnalitics::event(QStringLiteral("GridShow"));
    performAfterDelay(kShowAppsGrid, 0.2, [this] { showAppsGrid(); });
}

void EchopalViewController::showAppsGrid()
{
    // The grid screen is not part of this program yet: a grid with nothing to display builds
    // the stage, as the start-up expects.
    initViews();
}

void EchopalViewController::initAds()
{
    if (!m_adParentView) {
        m_adParentView = new QWidget(view());
        m_adParentView->setObjectName(QStringLiteral("adParentView"));
        m_adParentView->setAttribute(Qt::WA_TranslucentBackground);
        m_touchTranslator->watch(m_adParentView);
    }
    m_adParentView->setGeometry(StageLayout::current().bannerHost);
    m_adParentView->hide();
}

void EchopalViewController::setAdParentViewVisible(bool)
{
    // No banner rotation yet: the host view stays empty and hidden.
}

void EchopalViewController::scheduleAboutButtonImageRotation()
{
    if (!m_aboutButton) {
        return;
    }
    const bool tablet = platform::Device::isTablet();
    m_aboutButton->setImage(
        QImage(bundlePath(tablet ? QStringLiteral("Info2Ipad.png") : QStringLiteral("Info2.png"))));
    if (m_aboutImagesArrayIndex != 0 || m_animationsPaused) {
        return;
    }
    AppsGridNews* grid = AppsGridNews::sharedAppsGridNews();
    const QString info = tablet ? QStringLiteral("Info2Ipad.png") : QStringLiteral("Info2.png");
    const QString facebook =
        tablet ? QStringLiteral("facebookT25Ipad.png") : QStringLiteral("facebookT25.png");
    const QString twitter = tablet ? QStringLiteral("twitterT25Ipad.png") : QStringLiteral("twitterT25.png");
    m_aboutImagesArray = {info};
    for (int round = 0; round < 2; ++round) {
        if (grid->aboutFBLink() != QLatin1String("0")) {
            m_aboutImagesArray << facebook << info;
        }
        if (grid->aboutTWLink() != QLatin1String("0")) {
            m_aboutImagesArray << twitter << info;
        }
    }
    if (m_aboutImagesArray.size() == 1) {
        return;
    }
    m_aboutImagesArrayIndex = 1;
    scheduleAboutButtonSwitch();
}

void EchopalViewController::scheduleAboutButtonSwitch()
{
    if (m_animationsPaused) {
        return;
    }
    cancelPerform(kChangeAboutButtonImage);
    // The info image stays up 10.5 s, a social image 1.5 s.
    const double delay = (m_aboutImagesArrayIndex % 2 == 1) ? 10.5 : 1.5;
    performAfterDelay(kChangeAboutButtonImage, delay, [this] { changeAboutButtonImage(); });
}

void EchopalViewController::changeAboutButtonImage()
{
    if (m_aboutImagesArrayIndex >= m_aboutImagesArray.size() || !m_aboutButton) {
        return;
    }
    m_aboutButton->setImage(QImage(bundlePath(m_aboutImagesArray[m_aboutImagesArrayIndex])));
    ++m_aboutImagesArrayIndex;
    if (m_aboutImagesArrayIndex < m_aboutImagesArray.size()) {
        scheduleAboutButtonSwitch();
    }
}

void EchopalViewController::showAbout()
{
    cancelPerform(kShowAppsGrid);
    // The about screen is not part of this program yet.
}

void EchopalViewController::closeAbout() {}

void EchopalViewController::gridHasBeenLoaded()
{
    ++m_gridLoadedCount;
    platform::Trace::event(QStringLiteral("notification"), kKsxGridHasBeenLoaded);
    showBtnMediaPreview(!m_basicControlsHidden);
    setGridButton();
}
