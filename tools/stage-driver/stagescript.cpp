/*
 * Turns a stage script's text into a list of timed events, checking each line against one command
 * table that also feeds the help text. parse clears the previous events, checks each non-blank,
 * non-comment line in order, and returns a failure naming the first bad line. Events are
 * stable-sorted by time only after every line has passed. load rejects anything that is not a
 * regular file, caps the byte count, and hands the text to parse as UTF-8.
 */
#include "stagescript.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// Every command a script knows, with how many arguments it takes (-1: checked by the parser
// itself) and how the help shows it. The parser and --help read this one table.
struct CommandSpec
{
    const char* name;
    // -1 marks tap, type and pick-file, which parse checks in their own branches; every other
    // command must have exactly this many arguments.
    int arity;
    const char* usage;
};

constexpr CommandSpec kCommands[] = {
    {"tap", -1, "tap X Y | tap NAME"},
    {"touch-down", 2, "touch-down X Y"},
    {"touch-move", 2, "touch-move X Y"},
    {"touch-up", 2, "touch-up X Y"},
    {"swipe", 2, "swipe NAME left|right|up|down"},
    {"press", 1, "press NAME"},
    {"release", 1, "release NAME"},
    {"type", -1, "type NAME TEXT (the rest of the line replaces the field's text)"},
    {"screenshot", 1, "screenshot FILE"},
    {"key", 1, "key KEY (Tab, Space, Escape, F11, Ctrl+Q: where the keyboard focus is)"},
    {"resign-active", 0, "resign-active"},
    {"become-active", 0, "become-active"},
    {"terminate", 0, "terminate"},
    {"memory-warning", 0, "memory-warning"},
    {"unplug-microphone", 0, "unplug-microphone (the chosen microphone goes away)"},
    {"plug-in-microphone", 0, "plug-in-microphone (and comes back)"},
    {"quit", 0, "quit"},
    {"dump-recording", 0, "dump-recording"},
    {"export-movie", 1, "export-movie mp4|avi"},
    {"pick-file", -1, "pick-file PATH (the rest of the line, in the open file dialog)"},
    {"cancel-file", 0, "cancel-file"},
    {"memory", 1, "memory LABEL (the driver's resident and peak memory, traced)"},
};

// A linear, case-sensitive scan of the table; null means the command is unknown.
const CommandSpec* commandSpec(const QString& name)
{
    for (const CommandSpec& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// A coordinate: finite and within any screen.
bool isNumber(const QString& s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    // A value that parses but lies out of range, such as "1e6" (above kMaxCoordinate), does not
    // count as a coordinate.
    return ok && std::isfinite(v) && std::abs(v) <= StageScript::kMaxCoordinate;
}
} // namespace

platform::Result<> StageScript::parse(const QString& text)
{
    m_events.clear();
    // The line number reported is i + 1. For "\r\n" endings, trimmed() removes the '\r'.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The line is already trimmed, so splitting on runs of blanks gives no empty first or last
        // part.
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        auto fail = [&](const QString& why) {
            return platform::failure(QStringLiteral("line %1: %2: %3").arg(i + 1).arg(why, line));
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
        const CommandSpec* spec = commandSpec(e.command);
        if (!spec) {
            return fail(QStringLiteral("unknown command"));
        }
        if (e.command == QLatin1String("tap")) {
            // "tap 10 20" is a point and "tap ok" is a name, but "tap 5" fails: a lone number is
            // not taken as a name.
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
        } else if (e.args.size() != spec->arity) {
            return fail(QStringLiteral("%1 takes %2 argument(s)").arg(e.command).arg(spec->arity));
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
    // Events that share a time keep their script order.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const StageEvent& a, const StageEvent& b) { return a.time < b.time; });
    return {};
}

platform::Result<> StageScript::load(const QString& path)
{
    // Only a regular file of a script's size: a device or a pipe could feed it for ever.
    const QFileInfo info(path);
    QFile f(path);
    // The isFile check comes first, so a device or pipe is refused before it is opened.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        return platform::failure(QStringLiteral("cannot read the script %1 (it must be a file)").arg(path));
    }
    // Reading one byte past the limit tells an oversized file apart from one of exactly kMaxBytes,
    // without reading all of it.
    const QByteArray text = f.read(kMaxBytes + 1);
    if (text.size() > kMaxBytes) {
        return platform::failure(
            QStringLiteral("the script %1 is larger than %2 bytes").arg(path).arg(kMaxBytes));
    }
    return parse(QString::fromUtf8(text));
}

QStringList StageScript::commandUsages()
{
    QStringList out;
    // Usages come out in table order, the same order commandSpec searches.
    for (const CommandSpec& c : kCommands) {
        out << QString::fromLatin1(c.usage);
    }
    return out;
}
