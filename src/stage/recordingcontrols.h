#pragma once

#include "engine/soundanimation.h"
#include "platform/foundation/scheduler.h"
#include "platform/ui/imagebutton.h"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class SoundProcessing;

// The record button of the stage and what it shows while a show is recorded: its picture
// ("RecButton1" idle, "RecButton0"/"RecButton2" the blink pair, "RecButton3" the replay), the
// steady ring on its rim, the countdown of the last ten seconds inside it, and the 0.5 s timer that
// blinks, counts down and ends the recording at its limit. Main thread only.
class RecordingControls
{
  public:
    static constexpr double kRecordingLimit = 45.0;
    static constexpr double kCountdownFrom = 35.0;
    static constexpr double kRecTimerInterval = 0.5;

    // `limitReached` ends the recording once it has run its 45 s.
    explicit RecordingControls(std::function<void()> limitReached);
    ~RecordingControls();
    RecordingControls(const RecordingControls&) = delete;
    RecordingControls& operator=(const RecordingControls&) = delete;

    // A new record button in `root` (named "recordVideoButton"), and the blink pair's pictures.
    platform::ImageButton* createButton(QWidget* root);
    void loadBlinkImages();
    // The countdown inside the record button's ring and the steady ring that says a recording runs.
    void createCountDownLabel(QWidget* root);
    [[nodiscard]] platform::ImageButton* button() const { return m_recordVideoButton; }
    [[nodiscard]] QLabel* countDownLabel() const { return m_countDownLabel; }

    // The button's picture "RecButton<index>"; the countdown is cleared.
    void setRecButtonImage(int index, bool animated);
    // The next picture of the blink pair.
    void animateRecButtonImage();
    // The first blink picture: the recording has started.
    void startBlink();
    void startTimer();
    void stopTimer();
    // The timer's tick: the blink, the countdown from 35 s, the stop at 45 s.
    void animationRecordingLoop();

    // A recording stopped in the middle of an utterance gets the whole of it: the processed voice
    // from the listening mark and the talk frames the stage did not get to show.
    static void processBufferedAnimationRecording(SoundAnimation* animation, const SoundAnimation* listening,
                                                  SoundAnimation* talkAnimation, SoundProcessing* pipeline);

  private:
    // The countdown's place follows the button's size (the replay shows it at another size).
    void placeCountDownLabel();

    std::function<void()> m_limitReached;
    QPointer<platform::ImageButton> m_recordVideoButton;
    QPointer<QLabel> m_countDownLabel;
    QPointer<QWidget> m_recordingMark;
    platform::TimerId m_recTimer = 0;
    int m_recButtonAnimImageIndex = -1;
    std::vector<QImage> m_recButtonAnimImages;
};
