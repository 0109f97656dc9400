#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/audio/qt/qtaudiodevicechoice.h"
#include "platform/foundation/result.h"
#include "platform/foundation/sharedinstance.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class CaptureTimeline;

// Which microphone and speaker the program uses, chosen once at start-up:
//   --audio-in  default | none | wav:FILE | NAME
//   --audio-out default | null | wav:FILE | NAME
// where NAME is one of the sound server's devices (its description or its identifier).
// "default" uses the machine's sound devices through Qt; without a microphone the program has
// no input, and without a speaker it plays into the null output, so nothing ever blocks.
// A fresh one (a test installs one for its scope) is "default" for both, with no capture and no
// factories, and brings its own choice of the sound server's devices.
class AudioDevices
{
  public:
    AudioDevices();
    ~AudioDevices();
    AudioDevices(const AudioDevices&) = delete;
    AudioDevices& operator=(const AudioDevices&) = delete;

    [[nodiscard]] static Result<void> configure(const QString& inSpec, const QString& outSpec);
    // The sound server's microphones and speakers, for a person choosing one.
    [[nodiscard]] static QString describeDevices();

    // A new input, or null when the program has none.
    [[nodiscard]] static std::unique_ptr<AudioInput> createInput();
    // A new output for one sound; never null.
    [[nodiscard]] static std::unique_ptr<AudioOutput> createOutput();
    // Whether an input can be created at all (a WAV file, or a present microphone).
    [[nodiscard]] static bool inputAvailable();
    // Takes the chosen input away as pulling out its plug would, whatever it is, and puts it
    // back: a scripted run shows what a lost microphone does to the program.
    static void setInputUnplugged(bool unplugged);
    // Why there is no input, as a person can act on it: no microphone chosen (--audio-in none),
    // no sound server, the chosen microphone not there, or no microphone on the sound server;
    // empty when there is one.
    [[nodiscard]] static QString inputMissingReason();

    // Writes what the capture output heard to its WAV file (for --audio-out wav:FILE); true
    // when there is no capture or it was written.
    [[nodiscard]] static Result<void> flushCapture();
    // The speaker of --audio-out wav:FILE, or null.
    [[nodiscard]] static CaptureTimeline* capture();

    // Tests replace the devices the recorder and the player get.
    static void setInputFactory(std::function<std::unique_ptr<AudioInput>()> factory);
    static void setOutputFactory(std::function<std::unique_ptr<AudioOutput>()> factory);

  private:
    struct State;
    static State& state();

    std::unique_ptr<State> m_state;
    ScopedShared<QtAudioDeviceChoice> m_choice;
};

} // namespace platform
