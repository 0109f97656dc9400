#include "stagescript.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// How many arguments each command takes.
const QHash<QString, int>& commandArity()
{
    static const QHash<QString, int> arity{
        {"tap", -1},                                                              // X Y, or NAME
        {"touch-down", 2},    {"touch-move", 2}, {"touch-up", 2},   {"swipe", 2}, // NAME left|right|up|down
        {"press", 1},         {"release", 1},    {"screenshot", 1}, {"resign-active", 0},
        {"become-active", 0}, {"terminate", 0},  {"quit", 0},       {"memory-warning", 0},
        {"key", 1}, // a key sequence: F11, Ctrl+Q
        {"export-movie", 1},  {"dump-recording", 0},
        {"pick-file", -1}, // PATH (the rest of the line) in the open file dialog
        {"cancel-file", 0},
        {"memory", 1}, // LABEL: the driver's resident and peak memory, traced
        {"type", -1}, // NAME TEXT...: the text replaces what the field holds
    };
    return arity;
}

// A coordinate: finite and within any screen.
bool isNumber(const QString& s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) && std::abs(v) <= StageScript::kMaxCoordinate;
}
} // namespace

bool StageScript::parse(const QString& text, QString* error)
{
    m_events.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        auto fail = [&](const QString& why) {
            *error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(why, line);
            return false;
        };
        bool ok = false;
        const double time = parts.value(0).toDouble(&ok);
        if (!ok || !std::isfinite(time) || time < 0) {
            return fail(QStringLiteral("a line starts with its time in seconds"));
        }
        if (time > kMaxTime) {
            return fail(QStringLiteral("times go up to %1 seconds").arg(kMaxTime));
        }
        if (parts.size() < 2) {
            return fail(QStringLiteral("no command"));
        }
        StageEvent e{time, parts[1], parts.mid(2), i + 1};
        const auto arity = commandArity().constFind(e.command);
        if (arity == commandArity().constEnd()) {
            return fail(QStringLiteral("unknown command"));
        }
        if (e.command == QLatin1String("tap")) {
            const bool point = e.args.size() == 2 && isNumber(e.args[0]) && isNumber(e.args[1]);
            const bool name = e.args.size() == 1 && !isNumber(e.args[0]);
            if (!point && !name) {
                return fail(QStringLiteral("tap takes X Y or a view's name"));
            }
        } else if (e.command == QLatin1String("pick-file")) {
            if (e.args.isEmpty()) {
                return fail(QStringLiteral("pick-file takes a file's path"));
            }
            // A path may hold spaces: it is the rest of the line as written.
            e.args = QStringList{line.section(QRegularExpression(QStringLiteral("\\s+")), 2)};
        } else if (e.command == QLatin1String("type")) {
            if (e.args.isEmpty()) {
                return fail(QStringLiteral("type takes a field's name and the text"));
            }
            // The text is the rest of the line as written, inner blanks included.
            const QRegularExpression head(QStringLiteral("^\\S+\\s+type\\s+\\S+\\s?"));
            e.args = QStringList{e.args[0], line.mid(head.match(line).capturedLength())};
        } else if (e.args.size() != *arity) {
            return fail(QStringLiteral("%1 takes %2 argument(s)").arg(e.command).arg(*arity));
        } else if (e.command.startsWith(QLatin1String("touch-")) &&
                   !(isNumber(e.args[0]) && isNumber(e.args[1]))) {
            return fail(QStringLiteral("%1 takes X Y").arg(e.command));
        } else if (e.command == QLatin1String("export-movie") &&
                   !QStringList{"mp4", "avi"}.contains(e.args[0])) {
            return fail(QStringLiteral("export-movie takes mp4|avi"));
        } else if (e.command == QLatin1String("swipe") &&
                   !QStringList{"left", "right", "up", "down"}.contains(e.args[1])) {
            return fail(QStringLiteral("swipe takes NAME left|right|up|down"));
        }
        m_events.push_back(e);
    }
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const StageEvent& a, const StageEvent& b) { return a.time < b.time; });
    return true;
}

bool StageScript::load(const QString& path, QString* error)
{
    // Only a regular file of a script's size: a device or a pipe could feed it for ever.
    const QFileInfo info(path);
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the script %1 (it must be a file)").arg(path);
        return false;
    }
    const QByteArray text = f.read(kMaxBytes + 1);
    if (text.size() > kMaxBytes) {
        *error = QStringLiteral("the script %1 is larger than %2 bytes").arg(path).arg(kMaxBytes);
        return false;
    }
    return parse(QString::fromUtf8(text), error);
}
