#pragma once

// Running the stage driver from a test and reading back what it wrote: the trace of animations
// and sounds, and the speaker's output.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    QProcess p;
    p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"));
    p.setArguments(QStringList{"--script", scriptPath, "--out", out} + extra);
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return out;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(line).object();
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

// The samples of a 16-bit mono WAV file as the driver writes it (44-byte header).
struct Wav
{
    int rate = 0;
    std::vector<std::int16_t> samples;

    // The largest absolute sample within [from, to] seconds.
    [[nodiscard]] int peak(double from, double to) const
    {
        if (rate <= 0) {
            return 0;
        }
        const auto first = std::size_t(std::max(0.0, from) * rate);
        const auto last = std::min(samples.size(), std::size_t(std::max(0.0, to) * rate));
        int p = 0;
        for (std::size_t i = first; i < last; ++i) {
            p = std::max(p, std::abs(int(samples[i])));
        }
        return p;
    }
};

inline Wav readWav(const QString& path)
{
    Wav wav;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return wav;
    }
    const QByteArray all = f.readAll();
    if (all.size() < 44 || !all.startsWith("RIFF")) {
        return wav;
    }
    std::uint32_t rate = 0;
    std::memcpy(&rate, all.constData() + 24, 4);
    wav.rate = int(rate);
    // Walk the chunks to the data, whatever comes before it.
    qsizetype at = 12;
    while (at + 8 <= all.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, all.constData() + at + 4, 4);
        if (all.mid(at, 4) == "data") {
            const qsizetype n = std::min<qsizetype>(size, all.size() - at - 8) / 2;
            wav.samples.resize(std::size_t(n));
            std::memcpy(wav.samples.data(), all.constData() + at + 8, std::size_t(n) * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

} // namespace driverrun
