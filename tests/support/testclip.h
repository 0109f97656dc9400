#pragma once

// Short movies for the tests that cut a user's video: a blue picture with a red marker square in
// the middle, made with the program's own transcoder from numbered JPEG pictures.

#include "recording/mainffmpeg.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace testclip {

// The side of the marker as a share of the picture's smaller side.
constexpr int kMarkerShare = 6;

// A picture-only MP4 movie of `frames` pictures at 10 a second; false when it cannot be made.
inline bool make(const QString& path, int width, int height, int frames)
{
    const QString pictures = path + QStringLiteral(".frames");
    QDir(pictures).removeRecursively();
    if (!QDir().mkpath(pictures)) {
        return false;
    }
    const int side = std::min(width, height) / kMarkerShare;
    for (int i = 0; i < frames; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 200));
        QPainter painter(&image);
        painter.fillRect(QRect((width - side) / 2, (height - side) / 2, side, side), QColor(230, 0, 0));
        painter.end();
        if (!image.save(pictures + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "JPG", 90)) {
            return false;
        }
    }
    const QByteArray pattern = QFile::encodeName(pictures + QStringLiteral("/p%04d.jpg"));
    const QByteArray out = QFile::encodeName(path);
    const char* argv[] = {"ffmpeg",  "-d", "-f",           "image2", "-r", "10", "-i", pattern.constData(),
                          "-qscale", "2",  out.constData()};
    const bool made = main_ffmpeg(int(std::size(argv)), argv, nullptr, nullptr) == 0;
    QDir(pictures).removeRecursively();
    return made;
}

// The centre of the red pixels of a picture, if it has any.
inline std::optional<QPointF> markerCentre(const QImage& image)
{
    double sx = 0;
    double sy = 0;
    long n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.blue() < 100 && c.green() < 100) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return QPointF(sx / double(n), sy / double(n));
}

// Whether the picture is black (within JPEG's noise) at `p`.
inline bool isBlackAt(const QImage& image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return c.red() < 30 && c.green() < 30 && c.blue() < 30;
}

} // namespace testclip
