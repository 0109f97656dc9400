#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop, so that a session logout or a
// `kill` ends the program through the same path as closing its window: the application hears
// that it terminates, saves what it keeps, and every object is torn down in order. The handler
// only writes a byte to a pipe; the quit happens on the main thread. One instance at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT

  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up (the signals then keep their
    // default action).
    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }

  private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
