#include "stage/recordingcontrols.h"

#include "engine/soundprocessing.h"
#include "engine/talkanimation.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "recording/animrecording.h"
#include "stage/buttontransition.h"
#include "stage/stagelayout.h"
#include "stage/stageutilities.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

AnimRecording* recording()
{
    return AnimRecording::sharedRecording();
}

// The seconds left, big enough to read at a glance from across the desk, in the red middle of the
// record button: white digits in a dark outline, which read on the red and on the white ring.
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
        const double outline = std::max(1.5, font().pixelSize() / 10.0);
        const double width = metrics.horizontalAdvance(text());
        const QPointF origin(rect().center().x() + 0.5 - width / 2,
                             rect().center().y() + 0.5 + (metrics.ascent() - metrics.descent()) / 2);
        QPainterPath glyphs;
        glyphs.addText(origin, font(), text());
        p.strokePath(glyphs, QPen(QColor(40, 0, 0), outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(glyphs, Qt::white);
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

RecordingControls::RecordingControls(std::function<void()> limitReached)
    : m_limitReached(std::move(limitReached))
{
}

RecordingControls::~RecordingControls()
{
    // The timer has this object as its target, so that pauses of the stage leave it running.
    platform::Scheduler::shared().cancelAll(this);
}

platform::ImageButton* RecordingControls::createButton(QWidget* root)
{
    m_recordVideoButton = new platform::ImageButton(root);
    m_recordVideoButton->setObjectName(QStringLiteral("recordVideoButton"));
    m_recordVideoButton->setToolTip(QStringLiteral("Record the show"));
    return m_recordVideoButton;
}

void RecordingControls::loadBlinkImages()
{
    const QString suffix = platform::Device::isTablet() ? QStringLiteral("-120") : QString();
    m_recButtonAnimImages = {
        QImage(StageUtilities::bundlePath(QStringLiteral("RecButton0%1.png").arg(suffix))),
        QImage(StageUtilities::bundlePath(QStringLiteral("RecButton2%1.png").arg(suffix)))};
}

void RecordingControls::createCountDownLabel(QWidget* root)
{
    const bool tablet = platform::Device::isTablet();
    // On the button itself, so that it moves, hides and is covered with it.
    if (m_recordVideoButton) {
        m_recordingMark = new RecordingMark(m_recordVideoButton);
        m_recordingMark->setObjectName(QStringLiteral("recordingMark"));
        m_recordingMark->setGeometry(m_recordVideoButton->rect());
        m_recordingMark->hide();
    }

    // Inside the ring, over the red middle of the button: below or beside it are the gallery
    // button and the banner, which the digits must not hide. On the button, it moves, hides and is
    // covered with it, and a click on it is the button's.
    QWidget* host = m_recordVideoButton ? static_cast<QWidget*>(m_recordVideoButton) : root;
    m_countDownLabel = new CountDownLabel(host);
    m_countDownLabel->setObjectName(QStringLiteral("countDownLabel"));
    QFont font = m_countDownLabel->font();
    font.setBold(true);
    font.setPixelSize(tablet ? 46 : 24);
    m_countDownLabel->setFont(font);
    m_countDownLabel->setAlignment(Qt::AlignCenter);
    m_countDownLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_countDownLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeCountDownLabel();
}

void RecordingControls::placeCountDownLabel()
{
    if (!m_countDownLabel) {
        return;
    }
    // The middle two thirds of the button, where its red dot is.
    const QRect button =
        m_recordVideoButton ? m_recordVideoButton->rect() : StageLayout::current().recordButton;
    const QSize size(button.width() * 2 / 3, button.height() * 2 / 3);
    m_countDownLabel->setGeometry(
        QRect(QPoint(button.center().x() + 1 - size.width() / 2, button.center().y() + 1 - size.height() / 2),
              size));
    m_countDownLabel->raise();
}

void RecordingControls::setRecButtonImage(int index, bool animated)
{
    if (!m_recordVideoButton) {
        return;
    }
    const QString suffix = platform::Device::isTablet() ? QStringLiteral("-120") : QString();
    m_recordVideoButton->setImage(
        QImage(StageUtilities::bundlePath(QStringLiteral("RecButton%1%2.png").arg(index).arg(suffix))));
    m_recordVideoButton->setText(QString());
    if (m_countDownLabel) {
        m_countDownLabel->setText(QString());
    }
    if (m_recordingMark) {
        // The blink pair is shown only while recording.
        m_recordingMark->setGeometry(m_recordVideoButton->rect());
        m_recordingMark->setVisible(index == 0 || index == 2);
    }
    placeCountDownLabel();
    if (animated) {
        ButtonTransition::pulse(m_recordVideoButton);
    } else {
        ButtonTransition::settle(m_recordVideoButton);
    }
}

void RecordingControls::animateRecButtonImage()
{
    m_recButtonAnimImageIndex = (m_recButtonAnimImageIndex + 1) % 2;
    // The blink pair is "RecButton0" and "RecButton2".
    setRecButtonImage(m_recButtonAnimImageIndex == 0 ? 0 : 2, false);
}

void RecordingControls::startBlink()
{
    m_recButtonAnimImageIndex = -1;
    animateRecButtonImage();
}

void RecordingControls::startTimer()
{
    if (!m_recTimer) {
        // The timer belongs to the recording, not to the stage: a pause of the stage must not
        // leave a recording that never stops.
        m_recTimer = platform::Scheduler::shared().every(kRecTimerInterval, this,
                                                         [this] { animationRecordingLoop(); });
    }
}

void RecordingControls::stopTimer()
{
    if (m_recTimer) {
        platform::Scheduler::shared().cancel(m_recTimer);
        m_recTimer = 0;
    }
}

void RecordingControls::animationRecordingLoop()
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
        m_limitReached();
    } else if (t >= kCountdownFrom && m_countDownLabel) {
        // The whole seconds left, rounded up: "10" at 35 s down to "1" in the last second.
        m_countDownLabel->setText(QString::number(int(std::ceil(kRecordingLimit - t))));
    }
}

void RecordingControls::processBufferedAnimationRecording(SoundAnimation* animation,
                                                          const SoundAnimation* listening,
                                                          SoundAnimation* talkAnimation,
                                                          SoundProcessing* pipeline)
{
    const bool isListening = animation && listening && animation == listening;
    const bool isTalking = animation && talkAnimation && animation == talkAnimation;
    auto* talk = dynamic_cast<TalkAnimation*>(talkAnimation);
    if ((!isListening && !isTalking) || !talk || !pipeline) {
        return;
    }
    // A listening whose utterance went with the microphone has nothing to complete.
    if (isListening && !pipeline->speechStarted()) {
        return;
    }
    AnimRecording* rec = recording();
    if (isListening) {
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
    // A talk that never played starts where its voice lands, at the listening mark; a talk cut
    // short goes on with its next frame, one frame after the one it showed last.
    int outOfBins = 0;
    for (int frame = 0; frame < AnimRecording::kMaxFrames && outOfBins < 3; ++frame) {
        const QString path = talk->nextFramePath();
        if (!isListening) {
            rec->seekRecordingOneFrameForward();
        }
        if (!path.isNull()) {
            rec->addImage(path);
        }
        if (isListening) {
            rec->seekRecordingOneFrameForward();
        }
        if (talk->isTalkAnimationOutOfSoundBins()) {
            ++outOfBins;
        }
    }
}
