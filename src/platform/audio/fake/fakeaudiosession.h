#pragma once

#include "platform/audio/audiosession.h"

namespace platform {

// A session whose microphone, route and interruptions a test sets.
class FakeAudioSession : public AudioSession
{
  public:
    [[nodiscard]] bool hasInput() const override { return m_hasInput; }
    [[nodiscard]] QString route() const override { return m_route; }
    [[nodiscard]] bool setActive(bool active) override;

    // Changes the input and tells the session's listener when it changed.
    void setHasInput(bool hasInput);
    void setRoute(const QString& route);
    void beginInterruption() { notifyInterruption(Interruption::Begin); }
    void endInterruption() { notifyInterruption(Interruption::End); }
    void setFailActivation(bool fail) { m_failActivation = fail; }

  private:
    bool m_hasInput = true;
    bool m_failActivation = false;
    QString m_route = QStringLiteral("Speaker");
};

} // namespace platform
