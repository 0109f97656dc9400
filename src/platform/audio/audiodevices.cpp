/*
 * Turns the --audio-in and --audio-out specs into a State held by the shared AudioDevices
 * instance, and then builds inputs and outputs from that State on demand. configure parses both
 * specs into a fresh State and replaces the current one only when both are accepted. createInput,
 * createOutput, inputAvailable and inputMissingReason all read that same State. Each of them
 * checks the unplug flag and the test factories before the configured kind. The unplug flag is a
 * shared atomic handed to each file input, so pulling it also reaches inputs that were already
 * made.
 */
#include "platform/audio/audiodevices.h"

#include "platform/audio/file/capturetimeline.h"
#include "platform/audio/file/captureoutput.h"
#include "platform/audio/file/nulloutput.h"
#include "platform/audio/file/wavfileinput.h"
#include "platform/audio/qt/qtaudiodevicechoice.h"
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/audio/qt/qtaudiooutput.h"
#include "platform/foundation/clock.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>

namespace platform {

namespace {

enum class InKind { Default, None, File };
enum class OutKind { Default, Null, File };

} // namespace

struct AudioDevices::State
{
    InKind in = InKind::Default;
    OutKind out = OutKind::Default;
    WavFileInput::Stream inputFile;
    // Clock time at which the WAV file was opened, given to each file input as its start.
    double inputOrigin = 0;
    // Shared with the file inputs made while it is set, which stop hearing once it is pulled.
    std::shared_ptr<std::atomic<bool>> inputUnplugged = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CaptureTimeline> capture;
    // Set by tests; when present they are asked before the configured kind.
    std::function<std::unique_ptr<AudioInput>()> inputFactory;
    std::function<std::unique_ptr<AudioOutput>()> outputFactory;
};

AudioDevices::AudioDevices() : m_state(std::make_unique<State>()) {}

AudioDevices::~AudioDevices() = default;

AudioDevices::State& AudioDevices::state()
{
    // The State belongs to whichever AudioDevices SharedInstance reports, or to the default one
    // when none is installed, so a test that installs its own gets a fresh State.
    return *SharedInstance<AudioDevices>::orDefault().m_state;
}

Result<void> AudioDevices::configure(const QString& inSpec, const QString& outSpec)
{
    State next;
    QString inName;
    QString outName;
    // Read once, so that a file input and a capture timeline configured together start at the same
    // time.
    const double now = Clock::shared().now();
    if (inSpec.isEmpty() || inSpec == QLatin1String("default")) {
        next.in = InKind::Default;
    } else if (inSpec == QLatin1String("none")) {
        next.in = InKind::None;
    } else if (inSpec.startsWith(QLatin1String("wav:")) && inSpec.size() > 4) {
        next.in = InKind::File;
        auto file = WavFileInput::openFile(inSpec.mid(4));
        if (!file) {
            return std::unexpected(file.error());
        }
        next.inputFile = std::move(*file);
        next.inputOrigin = now;
    } else if (!inSpec.startsWith(QLatin1String("wav:")) && QtAudioDeviceChoice::chooseInput(inSpec)) {
        next.in = InKind::Default;
        inName = inSpec;
    } else {
        return failure(
            QStringLiteral("--audio-in must be default, none, wav:FILE or the name of a microphone "
                           "(see --list-audio-devices), not \"%1\"")
                .arg(inSpec));
    }
    if (outSpec.isEmpty() || outSpec == QLatin1String("default")) {
        next.out = OutKind::Default;
    } else if (outSpec == QLatin1String("null")) {
        next.out = OutKind::Null;
    } else if (outSpec.startsWith(QLatin1String("wav:")) && outSpec.size() > 4) {
        // The speaker's file is written at the end; a place it can never go is known now.
        const QFileInfo wav(outSpec.mid(4));
        // A folder, or a file such as missing/out.wav whose directory does not exist, is refused
        // now instead of when the capture is flushed at the end.
        if (wav.isDir() || !wav.absoluteDir().exists()) {
            return failure(QStringLiteral("--audio-out cannot write %1").arg(wav.filePath()));
        }
        next.out = OutKind::File;
        next.capture = std::make_unique<CaptureTimeline>(outSpec.mid(4), now);
    } else if (!outSpec.startsWith(QLatin1String("wav:")) && QtAudioDeviceChoice::chooseOutput(outSpec)) {
        next.out = OutKind::Default;
        outName = outSpec;
    } else {
        return failure(QStringLiteral("--audio-out must be default, null, wav:FILE or the name of a speaker "
                                      "(see --list-audio-devices), not \"%1\"")
                           .arg(outSpec));
    }
    (void)QtAudioDeviceChoice::chooseInput(inName);
    (void)QtAudioDeviceChoice::chooseOutput(outName);
    // Factories and the unplug flag carry over from the current State, so a test's factories
    // survive a reconfigure and inputs already made still follow the same flag.
    next.inputFactory = std::move(state().inputFactory);
    next.outputFactory = std::move(state().outputFactory);
    next.inputUnplugged = state().inputUnplugged;
    state() = std::move(next);
    return {};
}

QString AudioDevices::describeDevices()
{
    return QtAudioDeviceChoice::describe() +
           QStringLiteral("Besides these: --audio-in none | wav:FILE, --audio-out null | wav:FILE.\n");
}

std::unique_ptr<AudioInput> AudioDevices::createInput()
{
    State& s = state();
    // Unplugged wins over everything, even a test factory.
    if (s.inputUnplugged->load()) {
        return nullptr;
    }
    if (s.inputFactory) {
        return s.inputFactory();
    }
    switch (s.in) {
    case InKind::None:
        return nullptr;
    case InKind::File: {
        // On the wall clock the file is heard as a device would deliver it, on its own thread;
        // on the virtual one each buffer waits for its tick, so that runs repeat.
        auto input =
            std::make_unique<WavFileInput>(s.inputFile, s.inputOrigin,
                                           Clock::shared().isRealTime() ? WavFileInput::Pacing::OwnThread
                                                                        : WavFileInput::Pacing::ProgramClock);
        input->followPlug(s.inputUnplugged);
        return input;
    }
    case InKind::Default:
        break;
    }
    // Default with no microphone yields null, meaning the program has no input.
    if (!QtAudioInput::deviceAvailable()) {
        return nullptr;
    }
    return std::make_unique<QtAudioInput>();
}

std::unique_ptr<AudioOutput> AudioDevices::createOutput()
{
    State& s = state();
    if (s.outputFactory) {
        // A factory that returns null falls back to the configured kind, which keeps the result
        // non-null.
        if (auto output = s.outputFactory()) {
            return output;
        }
    }
    switch (s.out) {
    case OutKind::Null:
        return std::make_unique<NullOutput>();
    case OutKind::File:
        // The timeline keeps the sound, so the samples are not also kept in the output's heard
        // list.
        return std::make_unique<CaptureOutput>(s.capture.get(), false);
    case OutKind::Default:
        break;
    }
    // With no speaker, sound goes to the null output so that playing never blocks.
    if (!QtAudioOutput::deviceAvailable()) {
        return std::make_unique<NullOutput>();
    }
    return std::make_unique<QtAudioOutput>();
}

bool AudioDevices::inputAvailable()
{
    State& s = state();
    if (s.inputUnplugged->load()) {
        return false;
    }
    if (s.inputFactory) {
        return true;
    }
    switch (s.in) {
    case InKind::None:
        return false;
    case InKind::File:
        return true;
    case InKind::Default:
        break;
    }
    return QtAudioInput::deviceAvailable();
}

QString AudioDevices::inputMissingReason()
{
    if (inputAvailable()) {
        return {};
    }
    const State& s = state();
    if (s.inputUnplugged->load()) {
        return QStringLiteral("The microphone was unplugged");
    }
    if (s.in == InKind::None) {
        return QStringLiteral("No microphone was chosen (--audio-in none)");
    }
    // A sound server offers a speaker at least; with none at all, no server answered.
    if (!QtAudioOutput::deviceAvailable()) {
        return QStringLiteral("No sound server (PulseAudio or PipeWire) is running");
    }
    if (const QString chosen = QtAudioDeviceChoice::inputName(); !chosen.isEmpty()) {
        return QStringLiteral("The microphone \"%1\" is not connected").arg(chosen);
    }
    return QStringLiteral("The sound server has no microphone");
}

Result<void> AudioDevices::flushCapture()
{
    State& s = state();
    if (!s.capture) {
        return {};
    }
    // The timeline's own write result is passed on, including its failure.
    return s.capture->write();
}

CaptureTimeline* AudioDevices::capture()
{
    return state().capture.get();
}

void AudioDevices::setInputUnplugged(bool unplugged)
{
    state().inputUnplugged->store(unplugged);
}

void AudioDevices::setInputFactory(std::function<std::unique_ptr<AudioInput>()> factory)
{
    state().inputFactory = std::move(factory);
}

void AudioDevices::setOutputFactory(std::function<std::unique_ptr<AudioOutput>()> factory)
{
    state().outputFactory = std::move(factory);
}

} // namespace platform
