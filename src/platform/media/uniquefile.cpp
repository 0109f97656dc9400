#include "platform/media/uniquefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace platform {

namespace {
constexpr int kMaxNames = 10000;

QString nameFor(const QString& stem, const QString& extension, int n)
{
    const QString base = n == 1 ? stem : QStringLiteral("%1 %2").arg(stem).arg(n);
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}
} // namespace

QString UniqueFile::safeStem(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    out = out.simplified();
    // No hidden files, and no leftovers of "../" at the start.
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' '))) {
        out.remove(0, 1);
    }
    // Leave room for the counter and the extension within the usual 255-byte limit.
    while (out.toUtf8().size() > 200) {
        out.chop(1);
    }
    return out.isEmpty() ? QStringLiteral("Untitled") : out;
}

Result<QString> UniqueFile::write(const QString& folder, const QString& stem, const QString& extension,
                                  const QByteArray& data)
{
    if (!QDir().mkpath(folder)) {
        return failure(QStringLiteral("cannot create the folder %1").arg(folder));
    }
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".partial-XXXXXX")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        return failure(QStringLiteral("cannot write into %1: %2").arg(folder, temp.errorString()));
    }
    const bool written = temp.write(data) == data.size() && temp.flush();
    const QString error = temp.errorString();
    temp.close();
    if (!written) {
        QFile::remove(temp.fileName());
        return failure(QStringLiteral("cannot write into %1: %2").arg(folder, error));
    }
    return place(temp.fileName(), folder, stem, extension);
}

Result<QString> UniqueFile::copy(const QString& source, const QString& folder, const QString& stem,
                                 const QString& extension)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    }
    if (!QDir().mkpath(folder)) {
        return failure(QStringLiteral("cannot create the folder %1").arg(folder));
    }
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".partial-XXXXXX")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        return failure(QStringLiteral("cannot write into %1: %2").arg(folder, temp.errorString()));
    }
    bool ok = true;
    QByteArray buffer;
    while (ok && !in.atEnd()) {
        buffer = in.read(1 << 20);
        ok = !buffer.isEmpty() && temp.write(buffer) == buffer.size();
    }
    ok = ok && temp.flush();
    const QString error = temp.error() != QFileDevice::NoError ? temp.errorString() : in.errorString();
    temp.close();
    if (!ok) {
        QFile::remove(temp.fileName());
        return failure(QStringLiteral("cannot copy %1 into %2: %3").arg(source, folder, error));
    }
    return place(temp.fileName(), folder, stem, extension);
}

Result<QString> UniqueFile::place(const QString& temporary, const QString& folder, const QString& stem,
                                  const QString& extension)
{
    const QDir dir(folder);
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString target = dir.filePath(nameFor(stem, extension, n));
        if (QFileInfo::exists(target)) {
            continue;
        }
        // The rename refuses to replace a file that appeared since the test above.
        if (QFile::rename(temporary, target)) {
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return target;
        }
    }
    QFile::remove(temporary);
    return failure(QStringLiteral("no free file name for %1 in %2").arg(stem, folder));
}

} // namespace platform
