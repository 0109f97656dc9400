#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The last good grid document, kept as "Grid2.json" in Documents. Its modification time is the
// time of the answer on the program's clock and decides when the grid is fetched again.
class KsxAppsGridDocumentCache
{
  public:
    KsxAppsGridDocumentCache() = delete;

    // The largest grid document taken in, from the server or from "Grid2.json"; real ones are a
    // few kilobytes.
    static constexpr qint64 kMaximumDocumentSize = qint64(4) * 1024 * 1024;

    [[nodiscard]] static QString dataFilePath();
    [[nodiscard]] static bool gridFileExists();
    // True when there is no cached document or its date is further than the interval from now.
    [[nodiscard]] static bool isStale(double refreshInterval);
    // The cached document's text; nothing when it is missing, unreadable or empty.
    [[nodiscard]] static std::optional<QString> readDocument();
    // Keeps a server's answer as the cached document, dated now.
    static void storeDocument(const QByteArray& body);
    [[nodiscard]] static QString getGridLastTimeUpdatedStr();
    [[nodiscard]] static QString getFileLastUpdatedTime(const QString& path);
    // Makes the cached document look stale, so the next check fetches.
    static void invalidateLastCheckDate();
};
