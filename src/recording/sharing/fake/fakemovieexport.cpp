/*
 * Writes a fixed byte array to a fixed path as a movie export, replays preset progress values, and
 * counts the exports and deletions. A failure set under the mutex is returned instead of a file.
 */
#include "recording/sharing/fake/fakemovieexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FakeMovieExport::FakeMovieExport(QString path, QByteArray movie)
    : m_path(std::move(path)), m_movie(std::move(movie))
{
}

void FakeMovieExport::setFails(bool fails)
{
    std::scoped_lock lock(m_mutex);
    m_failure =
        fails ? std::optional(Failure{true, QStringLiteral("no space left on the device")}) : std::nullopt;
}

void FakeMovieExport::setFailure(Failure failure)
{
    std::scoped_lock lock(m_mutex);
    m_failure = std::move(failure);
}

ShareMovieExport::Made FakeMovieExport::writeFilesForVideoEncoding(const Progress& progress)
{
    // Once a file has been written, later calls return success without writing, until
    // deleteFilesForVideoEncoding resets the flag.
    if (m_processed) {
        return {};
    }
    ++m_exports;
    for (double r : m_reports) {
        if (progress) {
            progress(r);
        }
    }
    std::optional<Failure> failure;
    {
        std::scoped_lock lock(m_mutex);
        // The failure is copied under the lock, and only that field is guarded by it.
        failure = m_failure;
    }
    if (failure) {
        return std::unexpected(*failure);
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile f(m_path);
    // A short or failed write leaves m_processed false, so the next call writes again.
    if (f.open(QIODevice::WriteOnly) && f.write(m_movie) == m_movie.size()) {
        m_processed = true;
    }
    return {};
}

void FakeMovieExport::deleteFilesForVideoEncoding()
{
    ++m_deletions;
    QFile::remove(m_path);
    m_processed = false;
}
