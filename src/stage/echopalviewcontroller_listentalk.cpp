// The listen-and-talk operations of the main view controller. The cycle itself, with the audio
// chain it polls, is a ListenTalkCycle of its own; before the stage has built it (no audio yet)
// these do nothing.

#include "stage/echopalviewcontroller.h"

#include <QLabel>

// Each forwarder checks m_listenTalk on every call rather than once, because the cycle can be
// absent at any time before the stage builds it.
void EchopalViewController::record()
{
    if (m_listenTalk) {
        m_listenTalk->record();
    }
}

void EchopalViewController::checkIfDoneRecording()
{
    if (m_listenTalk) {
        m_listenTalk->checkIfDoneRecording();
    }
}

void EchopalViewController::checkIfDonePlaying()
{
    if (m_listenTalk) {
        m_listenTalk->checkIfDonePlaying();
    }
}

// The && short-circuits, so without the cycle this returns false and never touches a null pointer.
// Callers cannot tell "no cycle" from "animation not started".
bool EchopalViewController::playListenAnimation()
{
    return m_listenTalk && m_listenTalk->playListenAnimation();
}

bool EchopalViewController::playTalkAnimation()
{
    return m_listenTalk && m_listenTalk->playTalkAnimation();
}

void EchopalViewController::setShouldListenFlag(bool flag)
{
    if (m_listenTalk) {
        m_listenTalk->setShouldListenFlag(flag);
    }
}

void EchopalViewController::resumeListeningFlag()
{
    if (m_listenTalk) {
        m_listenTalk->resumeListeningFlag();
    }
}

void EchopalViewController::signalClearSoundProcessingBuffer()
{
    if (m_listenTalk) {
        m_listenTalk->signalClearSoundProcessingBuffer();
    }
}

// The animation is passed by shared-pointer reference, so the cycle receives the caller's pointer
// unchanged.
void EchopalViewController::checkForListeningAnimationInteruption(const AnimationPtr& animation)
{
    if (m_listenTalk) {
        m_listenTalk->checkForListeningAnimationInteruption(animation);
    }
}

void EchopalViewController::startRecordingAfterInt()
{
    if (m_listenTalk) {
        m_listenTalk->startRecordingAfterInt();
    }
}

void EchopalViewController::stopPlayingAudio()
{
    if (m_listenTalk) {
        m_listenTalk->stopPlayingAudio();
    }
}

// The controller pointer is passed on with no check of its own; only the cycle's presence is
// tested here.
void EchopalViewController::audioInputChanged(SpeakHereController* controller)
{
    if (m_listenTalk) {
        m_listenTalk->audioInputChanged(controller);
    }
}

// This is the only forwarder in this file with an else branch. When there is no cycle it calls
// updateStatus instead of returning silently.
void EchopalViewController::play()
{
    if (m_listenTalk) {
        m_listenTalk->play();
    } else {
        updateStatus();
    }
}

void EchopalViewController::setSoundMode(VoiceMode mode)
{
    if (m_listenTalk) {
        m_listenTalk->setSoundMode(mode);
    }
}

void EchopalViewController::cancelRecordingLoop()
{
    if (m_listenTalk) {
        m_listenTalk->cancelRecordingLoop();
    }
}

void EchopalViewController::startRecordingLoop()
{
    if (m_listenTalk) {
        m_listenTalk->startRecordingLoop();
    }
}

void EchopalViewController::startAudioRecording()
{
    if (m_listenTalk) {
        m_listenTalk->startAudioRecording();
    }
}

void EchopalViewController::stopAudioRecording()
{
    if (m_listenTalk) {
        m_listenTalk->stopAudioRecording();
    }
}

// This is false whenever there is no cycle, so code that waits for talk sees silence until the
// audio chain exists.
bool EchopalViewController::didDetectTalk() const
{
    return m_listenTalk && m_listenTalk->didDetectTalk();
}

// Both the label and the cycle must exist. If either is missing, the label keeps whatever text it
// had before. The text itself comes from the cycle's statusText.
void EchopalViewController::updateStatus()
{
    if (m_lblStatus && m_listenTalk) {
        m_lblStatus->setText(m_listenTalk->statusText());
    }
}
