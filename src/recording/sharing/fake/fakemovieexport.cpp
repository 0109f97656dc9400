#include "recording/sharing/fake/fakemovieexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FakeMovieExport::FakeMovieExport(QString path, QByteArray movie) : m_path(std::move(path)), m_movie(std::move(movie))
{
}

void FakeMovieExport::writeFilesForVideoEncoding(const Progress& progress)
{
    if (m_processed) {
        return;
    }
    ++m_exports;
    for (double r : m_reports) {
        if (progress) {
            progress(r);
        }
    }
    if (m_fails) {
        return;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly) && f.write(m_movie) == m_movie.size()) {
        m_processed = true;
    }
}

void FakeMovieExport::deleteFilesForVideoEncoding()
{
    ++m_deletions;
    QFile::remove(m_path);
    m_processed = false;
}
