#pragma once

#include "platform/foundation/result.h"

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
    // A show runs on a virtual clock in small steps; an hour of it is already far more than any
    // scene needs.
    static constexpr double kMaxTime = 3600;
    static constexpr double kMaxCoordinate = 100000;
    static constexpr qint64 kMaxBytes = 1 << 20;

    // The events in time order (events at the same time in script order), or a failure naming
    // the number and text of the first line that is not a known, well-formed command.
    [[nodiscard]] platform::Result<> parse(const QString& text);
    // Reads a regular file of at most kMaxBytes.
    [[nodiscard]] platform::Result<> load(const QString& path);
    [[nodiscard]] const std::vector<StageEvent>& events() const { return m_events; }
    // How each command is written, one a command, in the order the help shows them.
    [[nodiscard]] static QStringList commandUsages();

  private:
    std::vector<StageEvent> m_events;
};
