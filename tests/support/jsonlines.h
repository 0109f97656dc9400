#pragma once

#include <QJsonObject>
#include <QString>

#include <vector>

// The objects of a JSON-lines file (the trace, the analytics log, the stand-in's request log),
// one a line, in order. Blank lines and lines that are not a JSON object are passed over; a
// missing file has none.
[[nodiscard]] std::vector<QJsonObject> jsonLines(const QString& path);
