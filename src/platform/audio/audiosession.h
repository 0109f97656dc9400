#pragma once

#include <QString>

#include <functional>

namespace platform {

// What the phone calls the audio session, as far as a desktop has one: whether a microphone is
// present, interruptions (another program taking the sound device), the output route, the
// category and the active state. Handlers are called on the main thread.
class AudioSession
{
  public:
    enum class Category { PlayAndRecord, MediaPlayback };
    enum class Interruption { Begin, End };

    virtual ~AudioSession() = default;

    [[nodiscard]] virtual bool hasInput() const = 0;
    [[nodiscard]] virtual QString route() const = 0;
    [[nodiscard]] virtual float outputVolume() const { return 1.0f; }
    [[nodiscard]] virtual bool setCategory(Category category);
    [[nodiscard]] virtual bool overrideRouteToSpeaker();
    [[nodiscard]] virtual bool setActive(bool active);

    [[nodiscard]] Category category() const { return m_category; }
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] int speakerOverrides() const { return m_speakerOverrides; }

    void setInterruptionHandler(std::function<void(Interruption)> handler);
    void setInputAvailabilityHandler(std::function<void(bool available)> handler);
    void setRouteChangeHandler(std::function<void()> handler);
    // Somebody saw a sign that the input came or went (a microphone found its source gone): the
    // session looks now instead of at its next look.
    virtual void lookForInputChange() {}

    // The installed session (SharedInstance<AudioSession>, see sharedinstance.h); while none is,
    // the desktop's.
    static AudioSession& shared();

  protected:
    // Told when a handler for the input's availability comes (true) or goes (false): a session
    // that has to look for changes itself looks only while somebody listens.
    virtual void inputWatchChanged(bool /*watching*/) {}

    void notifyInterruption(Interruption state);
    void notifyInputAvailability(bool available);
    void notifyRouteChange();

  private:
    Category m_category = Category::MediaPlayback;
    bool m_active = false;
    int m_speakerOverrides = 0;
    std::function<void(Interruption)> m_interruptionHandler;
    std::function<void(bool)> m_inputHandler;
    std::function<void()> m_routeHandler;
};

} // namespace platform
