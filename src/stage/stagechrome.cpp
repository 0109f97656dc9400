/*
 * Creates and drives the stage's secondary buttons (about, grid and video gallery), each created
 * hidden and wired to one of the stage's show methods. Their visibility follows toggleControls,
 * the stage's basic-controls flag, whether a grid image exists and whether the media list is
 * ready. The about button also rotates through a list of images: scheduleAboutButtonImageRotation
 * builds the list and starts at index 1, scheduleAboutButtonSwitch queues one named timer on the
 * stage, and changeAboutButtonImage flips to the current image, advances and queues the next
 * switch until the list is exhausted.
 */
#include "stage/stagechrome.h"

#include "gallery/medialist.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "promo/appsgridnews.h"
#include "stage/buttontransition.h"
#include "stage/echopalviewcontroller.h"
#include "stage/stagelayout.h"
#include "stage/stageutilities.h"

void StageChrome::createButtons(QWidget* root)
{
    const StageLayout& layout = StageLayout::current();
    m_aboutButton = new platform::ImageButton(root);
    m_aboutButton->setObjectName(QStringLiteral("aboutButton"));
    m_aboutButton->setToolTip(QStringLiteral("About"));
    m_aboutButton->setGeometry(layout.aboutButton);
    m_aboutButton->setAspectFit(true);
    m_aboutButton->hide();
    // The stage is the connection's context, so the handler is dropped when the stage is
    // destroyed.
    QObject::connect(m_aboutButton, &QAbstractButton::clicked, &m_stage, [this] { m_stage.showAbout(); });

    m_btnGrid = new platform::ImageButton(root);
    m_btnGrid->setObjectName(QStringLiteral("btnGrid"));
    m_btnGrid->setToolTip(QStringLiteral("More from the maker"));
    m_btnGrid->setGeometry(layout.gridButton);
    m_btnGrid->setAspectFit(true);
    m_btnGrid->hide();
    QObject::connect(m_btnGrid, &QAbstractButton::clicked, &m_stage, [this] { m_stage.showGrid(); });
}

void StageChrome::createMediaView(QWidget* view)
{
    // Created only once; later calls keep the existing button.
    if (!m_btnMedia) {
        m_btnMedia = new platform::ImageButton(view);
        m_btnMedia->setObjectName(QStringLiteral("btnMedia"));
        m_btnMedia->setToolTip(QStringLiteral("Video gallery"));
        m_btnMedia->setImage(QImage(StageUtilities::bundlePath(platform::Device::isTablet()
                                                                   ? QStringLiteral("movieBlackIpad.png")
                                                                   : QStringLiteral("movieBlack.png"))));
        m_btnMedia->setGeometry(platform::Device::isTablet() ? QRect(150, 35, 50, 50)
                                                             : QRect(78, 17, 25, 25));
        m_btnMedia->hide();
        QObject::connect(m_btnMedia, &QAbstractButton::pressed, &m_stage, [this] { m_stage.showMedia(); });
    }
}

void StageChrome::positionAboutButton()
{
    if (m_aboutButton) {
        m_aboutButton->setGeometry(StageLayout::current().aboutButton);
    }
}

void StageChrome::showAboutButton()
{
    if (m_aboutButton) {
        m_aboutButton->show();
    }
}

void StageChrome::toggleControls(bool show)
{
    if (m_aboutButton) {
        m_aboutButton->setHidden(!show);
    }
    if (!show) {
        if (m_btnGrid) {
            m_btnGrid->hide();
        }
    } else {
        setGridButton();
    }
}

bool StageChrome::mediaButtonShown() const
{
    return m_btnMedia && !m_btnMedia->isHidden();
}

void StageChrome::showBtnMediaPreview(bool show)
{
    if (m_btnMedia) {
        // Shown only when asked and when previews are enabled with the media list ready; each call
        // also moves it from the place createMediaView gave it.
        m_btnMedia->setHidden(!(show && canShowMediaPreview()));
        // The news desk's place for it, beside the about button.
        m_btnMedia->setGeometry(platform::Device::isTablet() ? QRect(35, 120, 50, 50)
                                                             : QRect(10, 60, 40, 40));
    }
}

bool StageChrome::canShowMediaPreview() const
{
    return m_mediaPreviewEnabled && MediaList::sharedMediaList().isDataReady();
}

void StageChrome::setGridButton()
{
    if (!m_btnGrid) {
        return;
    }
    m_btnGrid->setText(QString());
    const QImage image = AppsGridNews::sharedAppsGridNews()->getGridItemButtonImage();
    m_btnGrid->setImage(image);
    // Hidden while the stage hides its basic controls, or when the grid has no image.
    m_btnGrid->setHidden(m_stage.basicControlsHidden() || image.isNull());
}

void StageChrome::scheduleAboutButtonImageRotation()
{
    if (!m_aboutButton) {
        return;
    }
    const bool tablet = platform::Device::isTablet();
    m_aboutButton->setImage(QImage(
        StageUtilities::bundlePath(tablet ? QStringLiteral("Info2Ipad.png") : QStringLiteral("Info2.png"))));
    // Any index other than 0 means a rotation was already built, so it is not started again.
    if (m_aboutImagesArrayIndex != 0 || m_stage.animationsPaused()) {
        return;
    }
    AppsGridNews* grid = AppsGridNews::sharedAppsGridNews();
    const QString info = tablet ? QStringLiteral("Info2Ipad.png") : QStringLiteral("Info2.png");
    const QString facebook =
        tablet ? QStringLiteral("facebookT25Ipad.png") : QStringLiteral("facebookT25.png");
    const QString twitter = tablet ? QStringLiteral("twitterT25Ipad.png") : QStringLiteral("twitterT25.png");
    m_aboutImagesArray = {info};
    // Two rounds; each social link other than the text "0" adds its image and then the info image.
    // With both links set: info, facebook, info, twitter, info, facebook, info, twitter, info,
    // nine entries.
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
    // Entry 0 is the info image already set above.
    m_aboutImagesArrayIndex = 1;
    scheduleAboutButtonSwitch();
}

void StageChrome::scheduleAboutButtonSwitch()
{
    if (m_stage.animationsPaused()) {
        return;
    }
    auto& scheduler = platform::Scheduler::shared();
    const QString name = QString::fromLatin1(EchopalViewController::kChangeAboutButtonImage);
    // Cancelling by the same name first keeps at most one pending switch.
    scheduler.cancel(&m_stage, name);
    // The info image stays up 10.5 s, a social image 1.5 s.
    const double delay = (m_aboutImagesArrayIndex % 2 == 1) ? 10.5 : 1.5;
    scheduler.after(
        delay, &m_stage, [this] { changeAboutButtonImage(); }, name);
}

void StageChrome::changeAboutButtonImage()
{
    if (m_aboutImagesArrayIndex >= m_aboutImagesArray.size() || !m_aboutButton) {
        return;
    }
    animatedButtonFlipFromFile(m_aboutImagesArray[m_aboutImagesArrayIndex], m_aboutButton,
                               QStringLiteral("aboutbtn"));
    ++m_aboutImagesArrayIndex;
    // After the last entry the index equals the size and the rotation stops.
    if (m_aboutImagesArrayIndex < m_aboutImagesArray.size()) {
        scheduleAboutButtonSwitch();
    }
}

void StageChrome::closeAbout()
{
    if (m_aboutView) {
        // The view is hidden at once and deleted later from the event loop, not within this call.
        m_aboutView->hide();
        m_aboutView->deleteLater();
    }
}

void StageChrome::animatedButtonFlipFromFile(const QString& file, platform::ImageButton* button,
                                             const QString& animID)
{
    if (!button) {
        return;
    }
    platform::Trace::event(QStringLiteral("button-flip"), animID);
    ButtonTransition::flipFromLeft(button, QImage(StageUtilities::bundlePath(file)));
}
