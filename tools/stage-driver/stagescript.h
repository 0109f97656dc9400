#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One timed event of a stage script: "SECONDS COMMAND ARGS...".
struct StageEvent
{
    double time = 0;
    QString command;
    QStringList args;
    int line = 0;
};

// A script of timed events, one a line; blank lines and lines starting with '#' are skipped.
class StageScript
{
  public:
    // The events in time order (events at the same time in script order), or false with the
    // number and text of the first line that is not a known, well-formed command.
    [[nodiscard]] bool parse(const QString& text, QString* error);
    [[nodiscard]] bool load(const QString& path, QString* error);
    [[nodiscard]] const std::vector<StageEvent>& events() const { return m_events; }

  private:
    std::vector<StageEvent> m_events;
};
