#pragma once

// The peak memory of this process, and a way to start counting it afresh, for tests that check
// that an answer without end does not grow the program. Linux only (/proc).

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <functional>

namespace peakmemory {

// The peak resident size so far, in bytes (VmHWM).
inline qint64 peak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// Starts the peak again from what the process holds now; false where the system cannot.
inline bool reset()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Keeps the main thread from its event loop, as a program busy drawing does, while a server
// streams an endless answer: until the server has sent `enough` bytes (nothing held it back),
// or its count stood still for a while (the client held it back), or `atMostMs` passed.
// `sent` reads the server's count without the event loop.
inline qint64 holdMainThreadWhileSending(const std::function<qint64()>& sent, qint64 enough,
                                         int atMostMs = 5000)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(atMostMs);
    qint64 last = -1;
    int still = 0;
    while (clock::now() < end) {
        const qint64 now = sent();
        if (now >= enough)
            return now;
        still = now == last ? still + 1 : 0;
        // Six reads 50 ms apart with nothing new: the server is waiting for the client.
        if (still >= 6 && now > 0)
            return now;
        last = now;
        QThread::msleep(50);
    }
    return sent();
}

// How much a process that took in `received` bytes of an answer may grow, when `bound` is what
// it may hold at once. Under AddressSanitizer every freed buffer waits in its quarantine before
// it can be used again, so what went through counts as held as well; the bytes the server could
// send are then the measure of the bound.
inline qint64 allowedGrowth(qint64 bound, qint64 received)
{
#if defined(__SANITIZE_ADDRESS__)
    return bound + received;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return bound + received;
#else
    (void)received;
    return bound;
#endif
#else
    (void)received;
    return bound;
#endif
}

} // namespace peakmemory
