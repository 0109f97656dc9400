/*
 * Reads the whole file at once and keeps, in file order, each newline-separated piece that parses
 * as a JSON object.
 */
#include "support/jsonlines.h"

#include <QFile>
#include <QJsonDocument>

std::vector<QJsonObject> jsonLines(const QString& path)
{
    std::vector<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return out;
    }
    // A trailing newline leaves an empty last piece, which parses to no object and is dropped.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) {
            out.push_back(doc.object());
        }
    }
    return out;
}
