#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace platform {

// A simulated ad network's full-window screen: it covers the whole window (or stands as its own
// window when there is none), says plainly that it is a simulation, and closes with its button
// (object name "simulatedAdClose") or by itself after the scripted time. Traced as "screen-shown"
// and "screen-closed" named "simulated <network> <label>".
class SimulatedAdScreen : public QWidget
{
    Q_OBJECT

  public:
    SimulatedAdScreen(QWidget* window, const QString& network, const QString& label, QSize size,
                      double closeAfterSeconds, std::function<void()> closed);
    ~SimulatedAdScreen() override;

    // How long after it appears the screen lets clicks through to what lies under it.
    static constexpr double kIgnoreClicksSeconds = 0.5;

    // Closes it; `notify` false drops the closed callback (its owner is going away).
    void dismiss(bool notify = true);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fitToWindow();
    [[nodiscard]] QString traceName() const;

    QString m_network;
    QString m_label;
    QSize m_size;
    std::function<void()> m_closed;
    QPushButton* m_close = nullptr;
    bool m_done = false;
};

} // namespace platform
