#pragma once

#include "platform/ads/simulatedadscript.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

class SimulatedAdScreen;

// What every simulated ad network shares: its name and kind, its scripted behaviour, the log of
// the calls made on it, answers that always come later (through the scheduler, never from inside
// the call that asked), and the modal screen it puts over the window. Main thread only.
class SimulatedAdNetwork : public QObject
{
    Q_OBJECT

  public:
    // `network` is the script's key ("inmobi"), `title` the name drawn on screen ("InMobi").
    SimulatedAdNetwork(const QString& network, const QString& title, const QString& kind);
    ~SimulatedAdNetwork() override;

    [[nodiscard]] const QString& network() const { return m_network; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] SimulatedAdScript::Behaviour behaviour() const;
    [[nodiscard]] bool isModalUp() const { return !m_screen.isNull(); }

    void logCall(const QString& operation, const QVariantMap& parameters = {}) const;
    // Drops every answer still to come.
    void cancelAnswers();

    // Runs `fill` or `fail` as scripted, later; a silent network runs neither. A new request
    // replaces an answer still to come.
    void scheduleAnswer(std::function<void()> fill, std::function<void()> fail);
    // Puts the network's full-window screen over `host`'s window; `closed` runs when it goes.
    void openScreen(QWidget* host, const QString& label, QSize size, std::function<void()> closed);
    void closeScreen();

  private:
    QString m_network;
    QString m_title;
    QString m_kind;
    QPointer<SimulatedAdScreen> m_screen;
};

} // namespace platform
