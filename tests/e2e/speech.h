#pragma once

// A microphone for whole-program scenes: sentences spoken by espeak-ng at 22050 Hz mono
// 16-bit, placed at given times over a little room noise, and the voiced stretches of a sound.

#include "support/wavsamples.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace speech {

constexpr int kRate = 22050;

inline bool available()
{
    return !QStandardPaths::findExecutable("espeak-ng").isEmpty() &&
           !QStandardPaths::findExecutable("sox").isEmpty();
}

inline bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One sentence as espeak-ng says it, with seconds of silence before and after it; at
// `wordsPerMinute` when given (espeak-ng's own pace is 175).
inline std::vector<short> speak(const QString& dir, const QString& name, const QString& text,
                                double before = 0, double after = 0, int wordsPerMinute = 0)
{
    const QString raw = dir + "/" + name + "-raw.wav";
    const QString out = dir + "/" + name + ".wav";
    QStringList convert{raw, "-r", "22050", "-c", "1", "-b", "16", out};
    if (before > 0 || after > 0) {
        convert << "pad" << QString::number(before) << QString::number(after);
    }
    QStringList say{"-w", raw};
    if (wordsPerMinute > 0) {
        say << "-s" << QString::number(wordsPerMinute);
    }
    say << text;
    if (!run("espeak-ng", say) || !run("sox", convert)) {
        return {};
    }
    return WavSamples::read(out).mono();
}

// `seconds` of room noise with each sentence placed at its time.
inline std::vector<short> microphone(double seconds,
                                     const std::vector<std::pair<double, std::vector<short>>>& sentences)
{
    std::vector<short> mic(size_t(seconds * kRate), 0);
    for (const auto& [at, voice] : sentences) {
        const size_t from = size_t(at * kRate);
        for (size_t i = 0; i < voice.size() && from + i < mic.size(); ++i) {
            mic[from + i] = voice[i];
        }
    }
    std::uint32_t noise = 12345;
    for (short& sample : mic) {
        noise = noise * 1664525u + 1013904223u;
        sample = short(std::clamp(int(sample) + int(noise >> 25) - 64, -32768, 32767));
    }
    return mic;
}

// First and last sample (in seconds) louder than the threshold within [from, to).
inline std::pair<double, double> span(const std::vector<short>& s, size_t from = 0, size_t to = SIZE_MAX,
                                      int threshold = 1100)
{
    to = std::min(to, s.size());
    size_t first = to;
    size_t last = from;
    for (size_t i = from; i < to; ++i) {
        if (std::abs(int(s[i])) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {double(first) / kRate, double(last) / kRate};
}

// How a word sounds within [from, to) seconds, in seconds: where it first stands out from the
// room (louder than 1.5 % of its peak: a soft "th" or "h" does, the room's noise does not), where
// its loud part begins (a quarter of its peak) and where it last stands out. Relative to the
// peak, so that the same word measures the same as said and as played normalised.
struct Word
{
    double start = 0;
    double loud = 0;
    double end = 0;
    // The soft start: the time from its first sound to its loud part.
    [[nodiscard]] double opening() const { return loud - start; }
};

inline std::optional<Word> word(const std::vector<short>& s, double from, double to)
{
    const size_t first = size_t(std::max(0.0, from) * kRate);
    const size_t last = std::min(s.size(), size_t(std::max(0.0, to) * kRate));
    int peak = 0;
    for (size_t i = first; i < last; ++i) {
        peak = std::max(peak, std::abs(int(s[i])));
    }
    if (peak == 0) {
        return std::nullopt;
    }
    const auto [start, end] = span(s, first, last, peak * 3 / 200);
    const auto [loud, unused] = span(s, first, last, peak / 4);
    (void)unused;
    return Word{start, loud, end};
}

// The voiced stretches of a sound within [from, to) seconds, as (start, end) in seconds: 10 ms
// windows louder than the threshold, gaps under `gap` seconds bridged, stretches under 0.1 s
// dropped.
inline std::vector<std::pair<double, double>> stretches(const std::vector<short>& s, double from, double to,
                                                        int threshold = 1500, double gap = 0.25)
{
    constexpr int kWindow = kRate / 100;
    std::vector<std::pair<double, double>> out;
    const size_t first = size_t(std::max(0.0, from) * kRate);
    const size_t last = std::min(s.size(), size_t(std::max(0.0, to) * kRate));
    for (size_t w = first; w + kWindow <= last; w += kWindow) {
        int peak = 0;
        for (size_t i = w; i < w + kWindow; ++i) {
            peak = std::max(peak, std::abs(int(s[i])));
        }
        if (peak < threshold) {
            continue;
        }
        const double t = double(w) / kRate;
        if (!out.empty() && t - out.back().second <= gap) {
            out.back().second = t + double(kWindow) / kRate;
        } else {
            out.emplace_back(t, t + double(kWindow) / kRate);
        }
    }
    std::erase_if(out, [](const auto& r) { return r.second - r.first < 0.1; });
    return out;
}

} // namespace speech
