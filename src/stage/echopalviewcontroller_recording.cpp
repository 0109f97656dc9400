// Recording the show from the stage: the record button with its blink and countdown, the stop
// that completes an utterance in progress, the replay, and the share menu's glue. The recording
// itself is the shared AnimRecording; the menu is a Preshare.

#include "engine/soundprocessing.h"
#include "engine/talkanimation.h"
#include "ksx/ksxanalitics.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"
#include "recording/animrecording.h"
#include "recording/recordinganimation.h"
#include "recording/sharemainview.h"
#include "recording/sharingsessiondata.h"
#include "stage/buttontransition.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "stage/reachabilityobserver.h"
#include "stage/stagelayout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRecordingLimit = 45.0;
constexpr double kCountdownFrom = 35.0;
constexpr double kRecTimerInterval = 0.5;
constexpr int kNoInternetAlertTag = 33;
const char* const kShareMainViewDidClose = "shareMainViewDidClose";
const char* const kFacebookLoginAgain = "facebookLogin";
constexpr double kFacebookLoginAgainDelay = 0.2;
const char* const kReshowActionSheet = "reshowActionSheet";

QString localized(const char* english)
{
    return QCoreApplication::translate("EchopalViewController", english);
}

AnimRecording* recording()
{
    return AnimRecording::sharedRecording();
}

// The seconds left, big enough to read at a glance from across the desk: dark red digits in a
// white outline (they sit on the dark blue studio wall) with the white shadow down and right.
class CountDownLabel : public QLabel
{
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        if (text().isEmpty()) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        const double shadow = std::max(1.0, font().pixelSize() / 20.0);
        const QRectF area = QRectF(rect()).adjusted(0, 0, -shadow, -shadow);
        const double width = metrics.horizontalAdvance(text());
        const QPointF origin(area.center().x() - width / 2,
                             area.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        QPainterPath glyphs;
        glyphs.addText(origin, font(), text());
        p.fillPath(glyphs.translated(shadow, shadow), Qt::white);
        p.strokePath(glyphs, QPen(Qt::white, shadow * 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(glyphs, QColor(138, 1, 1));
    }
};

// A steady red ring on the record button's rim for as long as a recording runs: the blink alone
// says so only every other half second.
class RecordingMark : public QWidget
{
  public:
    explicit RecordingMark(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double pen = std::max(2.5, width() / 22.0);
        p.setPen(QPen(QColor(255, 40, 40), pen));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    }
};

} // namespace

void EchopalViewController::createCountDownLabel(QWidget* root)
{
    const bool tablet = platform::Device::isTablet();
    const QRect rb = StageLayout::current().recordButton;
    // On the button itself, so that it moves, hides and is covered with it.
    if (m_recordVideoButton) {
        m_recordingMark = new RecordingMark(m_recordVideoButton);
        m_recordingMark->setObjectName(QStringLiteral("recordingMark"));
        m_recordingMark->setGeometry(m_recordVideoButton->rect());
        m_recordingMark->hide();
    }

    m_countDownLabel = new CountDownLabel(root);
    m_countDownLabel->setObjectName(QStringLiteral("countDownLabel"));
    QFont font = m_countDownLabel->font();
    font.setBold(true);
    font.setPixelSize(tablet ? 48 : 28);
    m_countDownLabel->setFont(font);
    m_countDownLabel->setAlignment(Qt::AlignCenter);
    m_countDownLabel->setAttribute(Qt::WA_TranslucentBackground);
    // It reaches over the gallery button's place below: a click there is the button's.
    m_countDownLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Under the button, overlapping its rim a little, wide enough for "10" in the outline.
    const int width = tablet ? 80 : 48;
    const int height = tablet ? 56 : 34;
    m_countDownLabel->setGeometry(rb.center().x() + 1 - width / 2, rb.bottom() + 1 - (tablet ? 8 : 6), width,
                                  height);
}

bool EchopalViewController::isRecording() const
{
    return recording()->isRecording();
}

void EchopalViewController::toggleRecording()
{
    if (m_isAnimationsReplayInProgress) {
        stopAnimationReplay();
    } else if (isRecording()) {
        stopAnimationRecording();
    } else {
        startAnimationRecording();
    }
}

// --- the record button ---

void EchopalViewController::setRecButtonImage(int index, bool animated)
{
    if (!m_recordVideoButton) {
        return;
    }
    const QString suffix = platform::Device::isTablet() ? QStringLiteral("-120") : QString();
    m_recordVideoButton->setImage(
        QImage(bundlePath(QStringLiteral("RecButton%1%2.png").arg(index).arg(suffix))));
    m_recordVideoButton->setText(QString());
    if (m_countDownLabel) {
        m_countDownLabel->setText(QString());
    }
    if (m_recordingMark) {
        // The blink pair is shown only while recording.
        m_recordingMark->setGeometry(m_recordVideoButton->rect());
        m_recordingMark->setVisible(index == 0 || index == 2);
    }
    if (animated) {
        ButtonTransition::pulse(m_recordVideoButton);
    } else {
        ButtonTransition::settle(m_recordVideoButton);
    }
}

void EchopalViewController::animatedButtonFlipFromFile(const QString& file, platform::ImageButton* button,
                                                       const QString& animID)
{
    if (!button) {
        return;
    }
    platform::Trace::event(QStringLiteral("button-flip"), animID);
    ButtonTransition::flipFromLeft(button, QImage(bundlePath(file)));
}

void EchopalViewController::handleMissedActionSheetClick()
{
    if (!platform::Device::isTablet()) {
        return;
    }
    if (platform::Clock::shared().now() - m_actionSheetLastClickTime > 1.0) {
        // Two taps beside the menu, each a while after its last use, close it.
        if (++m_missedActionSheetClicks > 1) {
            shareMainViewDidClose();
            return;
        }
    } else {
        m_missedActionSheetClicks = 0;
    }
    performAfterDelay(kReshowActionSheet, 0.1, [this] { reshowActionSheet(); });
}

void EchopalViewController::closeDeleteVideoView(platform::ViewController* controller)
{
    m_actionSheetImageMode = false;
    if (controller) {
        if (controller->parentViewController()) {
            controller->parentViewController()->dismissModalViewControllerAnimated(true);
        }
        controller->deleteLater();
    }
    // Without one there is nothing else to take away: no screen of this program shows a
    // delete-video view.
}

void EchopalViewController::animateRecButtonImage()
{
    m_recButtonAnimImageIndex = (m_recButtonAnimImageIndex + 1) % 2;
    // The blink pair is "RecButton0" and "RecButton2".
    setRecButtonImage(m_recButtonAnimImageIndex == 0 ? 0 : 2, false);
}

// --- recording ---

void EchopalViewController::startAnimationRecording()
{
    m_recButtonAnimImageIndex = -1;
    animateRecButtonImage();
    recording()->startRecording();
    if (m_currAnimation && m_listeningAnim && m_currAnimation == m_listeningAnim.get()) {
        // The listening already in progress is cut from the show.
        recording()->markListeningStart();
    }
    platform::Trace::event(QStringLiteral("recording-start"), QString());
    startCharacterAnimationRecording();
    if (!m_recTimer) {
        // The timer belongs to the recording, not to the stage: a pause of the stage must not
        // leave a recording that never stops.
        m_recTimer = platform::Scheduler::shared().every(kRecTimerInterval, &m_recTimer,
                                                          [this] { animationRecordingLoop(); });
    }
}

void EchopalViewController::animationRecordingLoop()
{
    AnimRecording* rec = recording();
    if (rec->recordingPaused()) {
        // The button rests on the second blink picture.
        if (m_recButtonAnimImageIndex == 0) {
            animateRecButtonImage();
        }
        return;
    }
    animateRecButtonImage();
    if (!rec->isRecording()) {
        return;
    }
    const double t = rec->recordingTime();
    if (t >= kRecordingLimit) {
        stopAnimationRecording();
    } else if (t >= kCountdownFrom && m_countDownLabel) {
        // The whole seconds left, rounded up: "10" at 35 s down to "1" in the last second.
        m_countDownLabel->setText(QString::number(int(std::ceil(kRecordingLimit - t))));
    }
}

void EchopalViewController::stopAnimationRecording(bool showMenu, bool stopAudio)
{
    if (m_recTimer) {
        platform::Scheduler::shared().cancel(m_recTimer);
        m_recTimer = 0;
    }
    SoundAnimation* noted = m_currAnimation;
    AnimRecording* rec = recording();
    rec->markRecordingStop();
    pauseAnimations(stopAudio);
    if (rec->isRecording()) {
        processBufferedAnimationRecording(noted);
        rec->stopRecording();
        platform::Trace::event(QStringLiteral("recording-stop"), QString::number(rec->imagePaths().size()));
    }
    const double t = rec->recordingTime();
    if (t > 0) {
        const int from = int(t) / 5 * 5;
        KsxAnalitics::event(QStringLiteral("VideoRecording"),
                            {{QStringLiteral("duration"), QStringLiteral("%1-%2").arg(from).arg(from + 5)}});
    }
    stopCharacterAnimationRecording();
    if (showMenu) {
        showActionSheet();
    }
    setRecButtonImage(1, false);
}

void EchopalViewController::stopRecording()
{
    if (isRecording()) {
        stopAnimationRecording(false, false);
    }
}

void EchopalViewController::processBufferedAnimationRecording(SoundAnimation* animation)
{
    const bool listening = animation && m_listeningAnim && animation == m_listeningAnim.get();
    const bool talking = animation && m_talkAnimation && animation == m_talkAnimation.get();
    auto* talk = dynamic_cast<TalkAnimation*>(m_talkAnimation.get());
    SoundProcessing* pipeline = m_listenTalk ? m_listenTalk->voicePipeline() : nullptr;
    if ((!listening && !talking) || !talk || !pipeline) {
        return;
    }
    AnimRecording* rec = recording();
    if (listening) {
        // The recorder is off by now: the utterance heard so far is processed to its end.
        {
            std::scoped_lock lock(pipeline->feedMutex());
            pipeline->FlushProcessingBuffer();
        }
        rec->markListeningStop();
        talk->resetTalkAnimation();
    }
    rec->addAudioFromSoundProcessingBufferToSoundStartMark(*pipeline);
    pipeline->SyncAnimationFrames();
    // The talk frames the stage did not get to show go on, one frame at a time, until two frames
    // after the last chunk of the voice. A timeline that would outgrow the recording stops there.
    int outOfBins = 0;
    for (int frame = 0; frame < AnimRecording::kMaxFrames && outOfBins < 3; ++frame) {
        const QString path = talk->nextFramePath();
        rec->seekRecordingOneFrameForward();
        if (!path.isNull()) {
            rec->addImage(path);
        }
        if (talk->isTalkAnimationOutOfSoundBins()) {
            ++outOfBins;
        }
    }
}

// --- the replay ---

void EchopalViewController::startAnimationReplay()
{
    hideControls();
    if (m_recordVideoButton) {
        const int side = platform::Device::isTablet() ? 120 : 60;
        m_recordVideoButton->setGeometry(0, 0, side, side);
        m_recordVideoButton->show();
    }
    AnimRecording* rec = recording();
    if (rec->isRecording()) {
        rec->stopRecording();
    }
    pauseAnimations();
    if (m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
    }
    if (!m_recAnimation) {
        m_recAnimation = std::make_shared<RecordingAnimation>(rec);
        m_recAnimation->setDelegate(this);
        retainAnimation(m_recAnimation);
    }
    playAnimation(m_recAnimation);
    m_recAnimation->setWaitingForSoundSync(true);
    if (!m_listenTalk || !m_listenTalk->playRecordedShow(rec)) {
        // Without a speaker the pictures play on their own rather than wait for ever.
        m_recAnimation->doSoundSyncWithTimeInterval(platform::Clock::shared().now());
    }
    setRecButtonImage(3, false);
    platform::Application::shared().setIdleTimerDisabled(true);
    m_isAnimationsReplayInProgress = true;
}

void EchopalViewController::stopAnimationReplay()
{
    if (auto* replay = dynamic_cast<RecordingAnimation*>(m_recAnimation.get())) {
        replay->hideAllLayerViews();
    }
    positionRecordAndAboutButton();
    showControls();
    showActionSheet();
    setRecButtonImage(1, false);
    platform::Application::shared().setIdleTimerDisabled(false);
    m_isAnimationsReplayInProgress = false;
}

// --- the share menu ---

void EchopalViewController::showActionSheet()
{
    // The banner rotation stops with the slot while the menu is up, and starts again after it.
    showAds(false);
    reshowActionSheet();
}

void EchopalViewController::reshowActionSheet()
{
    toggleAllControls(false);
    if (m_preshare) {
        return;
    }
    m_preshare = new Preshare(this, this);
    presentModalViewController(m_preshare, false);
    pauseAnimations();
}

void EchopalViewController::logShareEvent(const QString& item)
{
    KsxAnalitics::event(QStringLiteral("ShareMenuClicked"),
                        {{m_actionSheetImageMode ? QStringLiteral("image") : QStringLiteral("video"), item}});
}

void EchopalViewController::preshareSelectedButton(int tag)
{
    m_actionSheetLastClickTime = platform::Clock::shared().now();
    dismissModalViewControllerAnimated(false);
    if (m_preshare) {
        m_preshare->deleteLater();
        m_preshare = nullptr;
    }
    const bool image = m_actionSheetImageMode;
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    const bool online = app && app->reachObserver() && app->reachObserver()->hasInternetReachability();
    switch (tag) {
    case Preshare::TagClose:
        logShareEvent(QStringLiteral("close"));
        if (!image) {
            recording()->deleteFilesForVideoEncoding();
        }
        performAfterDelay(kShareMainViewDidClose, 0.1, [this] { shareMainViewDidClose(); });
        break;
    case Preshare::TagPlay:
        if (image) {
            return;
        }
        logShareEvent(QStringLiteral("play"));
        startAnimationReplay();
        break;
    case Preshare::TagPhotos:
        logShareEvent(QStringLiteral("library"));
        shareVideo(image ? 7 : 4);
        break;
    case Preshare::TagMail:
        logShareEvent(QStringLiteral("email"));
        shareVideo(image ? 6 : 3);
        break;
    case Preshare::TagFacebook:
        logShareEvent(QStringLiteral("facebook"));
        if (online) {
            shareVideo(image ? 5 : 2);
        } else {
            showNoInternetConnectionDialog();
        }
        break;
    case Preshare::TagYouTube:
        if (image) {
            return;
        }
        logShareEvent(QStringLiteral("youtube"));
        if (online) {
            shareVideo(1);
        } else {
            showNoInternetConnectionDialog();
        }
        break;
    default:
        break;
    }
}

void EchopalViewController::showNoInternetConnectionDialog()
{
    const QString message =
        m_actionSheetImageMode
            ? localized("This image cannot be uploaded because you are currently not connected to the internet. "
                        "Please make sure you have an internet connection and try again.")
            : localized("This video cannot be uploaded because you are currently not connected to the internet. "
                        "Please make sure you have an internet connection and try again.");
    auto* alert = new platform::AlertView(localized("No internet connection"), message, localized("OK"), {},
                                          [this](platform::AlertView* shown, int) {
                                              if (shown->tag() == kNoInternetAlertTag) {
                                                  performAfterDelay(kReshowActionSheet, 0.01,
                                                                    [this] { reshowActionSheet(); });
                                              }
                                          });
    alert->setTag(kNoInternetAlertTag);
    alert->show();
}

void EchopalViewController::shareVideo(int shareType)
{
    pauseAnimations();
    // The screen owns itself once presented and goes when it closes; the stage keeps a weak
    // reference only, and is the screen's parent so that nothing is left at exit.
    auto* screen = new ShareMainView(this);
    m_shareMainView = screen;
    screen->setShareType(shareType);
    screen->setDelegate(this);
    screen->setFacebook(&facebook().client());
    const EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    const bool animated = platform::Device::isTablet() && !(app && app->isSingleSignOnStart());
    presentModalViewController(screen, animated);
}

void EchopalViewController::showActionSheetIpadOnMainThread()
{
    platform::MainThread::post([self = QPointer<EchopalViewController>(this)] {
        if (self) {
            self->showActionSheet();
        }
    });
}

void EchopalViewController::shareMainViewDidClose()
{
    resumeAfterShareView();
}

void EchopalViewController::resumeAfterShareView()
{
    resumeAnimations();
    if (EchopalAppDelegate* app = EchopalAppDelegate::getDelegate()) {
        app->setIsSingleSignOnStart(false);
    }
    m_actionSheetImageMode = false;
    toggleAllControls(true);
    showAds(true);
}

void EchopalViewController::facebookDidLogin()
{
    // The token is stored by now. A login always happens with the share screen still up (there
    // is no other program to switch to), so the screen carries on itself instead of a new one
    // resuming from the share session.
    if (SharingSessionData::shared().shareType == ShareMainView::ShareTypeFacebookImage) {
        m_actionSheetImageMode = true;
    }
    QPointer<ShareMainView> screen = m_shareMainView;
    if (!screen) {
        return;
    }
    screen->removeFacebookBackground();
    performAfterDelay(kFacebookLoginAgain, kFacebookLoginAgainDelay, [screen] {
        if (screen) {
            screen->facebookLogin();
        }
    });
}

void EchopalViewController::facebookDidNotLogin()
{
    if (m_shareMainView) {
        m_shareMainView->closeModalDialog();
    }
}
