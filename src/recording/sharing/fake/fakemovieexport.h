#pragma once

#include "recording/sharemovieexport.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// An export for tests: "makes" the movie by writing the given bytes to its path after a few
// progress reports, or writes nothing and gives the failure it was told to. It counts what it
// was asked to do.
class FakeMovieExport : public ShareMovieExport
{
  public:
    explicit FakeMovieExport(QString path, QByteArray movie = QByteArray(1535, 'm'));

    [[nodiscard]] QString videoRecordingPath() const override { return m_path; }
    [[nodiscard]] bool isVideoProcessed() const override { return m_processed; }
    [[nodiscard]] Made writeFilesForVideoEncoding(const Progress& progress) override;
    void deleteFilesForVideoEncoding() override;

    // Fails for want of room.
    void setFails(bool fails);
    void setFailure(Failure failure);
    void setReports(std::vector<double> reports) { m_reports = std::move(reports); }
    [[nodiscard]] int exports() const { return m_exports; }
    [[nodiscard]] int deletions() const { return m_deletions; }

  private:
    QString m_path;
    QByteArray m_movie;
    std::vector<double> m_reports{0.1, 0.5, 1.0};
    std::atomic<bool> m_processed = false;
    std::mutex m_mutex;
    std::optional<Failure> m_failure;
    std::atomic<int> m_exports = 0;
    std::atomic<int> m_deletions = 0;
};
