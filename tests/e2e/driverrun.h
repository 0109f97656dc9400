#pragma once

// Running the stage driver from a test and reading back what it wrote: the trace of animations
// and sounds (the speaker's output is read with WavSamples).

#include "ksx/ksxtestsupport.h"
#include "support/childprocess.h"
#include "support/jsonlines.h"
#include "support/wavsamples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace driverrun {

struct DriverRun
{
    int exitCode = -1;
    QString stdOut;
    QString stdErr;
};

// Runs the stage driver on `script`; everything it writes goes to `out`.
inline DriverRun drive(const QString& script, const QString& out, const QStringList& extra = {})
{
    QDir().mkpath(out);
    const QString scriptPath = out + "/script.txt";
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    f.write(script.toUtf8());
    f.close();
    // A host the scene does not name is one nobody answers at: the program's default address is
    // where a stand-in started by hand (a demo on the same machine) listens, and its answers
    // would change the scene from run to run.
    QStringList hosts;
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort());
    for (const char* option : {"--api-host", "--fallback-host", "--social-host", "--video-host"}) {
        if (!extra.contains(QLatin1String(option))) {
            hosts << QLatin1String(option) << nobody;
        }
    }
    QProcess p;
    p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"));
    p.setArguments(QStringList{"--script", scriptPath, "--out", out} + hosts + extra);
    childprocess::endWithThisProcess(p);
    p.start();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// One line of trace.jsonl.
struct Event
{
    double t = 0;
    QString event;
    QString name;
};

inline std::vector<Event> readTrace(const QString& path)
{
    std::vector<Event> out;
    for (const QJsonObject& o : jsonLines(path)) {
        out.push_back({o["t"].toDouble(), o["event"].toString(), o["name"].toString()});
    }
    return out;
}

// The events of one kind (and, when given, one of `names`) within [from, to].
inline std::vector<Event> select(const std::vector<Event>& trace, const QString& event, double from,
                                 double to, const QStringList& names = {})
{
    std::vector<Event> out;
    for (const Event& e : trace) {
        if (e.event == event && e.t >= from - 1e-6 && e.t <= to + 1e-6 &&
            (names.isEmpty() || names.contains(e.name))) {
            out.push_back(e);
        }
    }
    return out;
}

// The first event of a kind after `from` (and of one of `names`, when given).
inline std::optional<Event> firstAfter(const std::vector<Event>& trace, const QString& event, double from,
                                       const QStringList& names = {})
{
    for (const Event& e : trace) {
        if (e.event == event && e.t >= from - 1e-6 && (names.isEmpty() || names.contains(e.name))) {
            return e;
        }
    }
    return std::nullopt;
}

// Whether an event of a kind and name happened at all.
inline bool traced(const std::vector<Event>& trace, const QString& event, const QString& name)
{
    return firstAfter(trace, event, 0, {name}).has_value();
}

// What a run left in its home folder: the files below `dir` whose names match `pattern`.
inline QStringList filesUnder(const QString& dir, const QString& pattern)
{
    QStringList out;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << it.next();
    }
    return out;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A show recorded, converted and sent to the video service: the form filled and sent at 12.5 s.
inline QString youTubeUploadScene()
{
    return "6.0 tap recordVideoButton\n"
           "10.0 tap recordVideoButton\n"
           "11.0 tap btnShareYoutube\n"
           "12.0 type usernameView bob\n"
           "12.1 type passwordView secret\n"
           "12.2 type titleView Tonight on the desk\n"
           "12.3 type descriptionView Two anchors, one story.\n"
           "12.5 tap youtubeShareButton\n";
}

} // namespace driverrun
