#pragma once

#include <QImage>
#include <QString>

// Small helpers the library and the program share: screen density and the standard folders.
class KsxUtils
{
  public:
    [[nodiscard]] static bool isRetinaDisplay();
    [[nodiscard]] static bool isRetinaImage(const QImage& image);
    [[nodiscard]] static QString documentsPath(const QString& name);
    [[nodiscard]] static QString cachesPath(const QString& name);
    [[nodiscard]] static QString tempPath(const QString& name);
};
