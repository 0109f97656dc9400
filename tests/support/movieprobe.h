#pragma once

// What a movie file holds, read with the FFmpeg libraries: codecs, picture format and size,
// frame rate, how many pictures and how long the sound.

#include <QImage>
#include <QString>

#include <vector>

namespace movieprobe {

struct Movie
{
    bool opened = false;
    QString format; // the container, as FFmpeg names its demuxer ("mov,mp4,m4a,3gp,3g2,mj2")
    QString videoCodec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int videoFrames = 0; // packets of the video stream
    QString audioCodec;
    int audioRate = 0;
    int audioPackets = 0;
    double audioSeconds = 0;
};

// Reads the whole file; `opened` is false when FFmpeg cannot open it.
[[nodiscard]] Movie probe(const QString& path);
// Every picture of the movie's video stream, in order, as RGB pictures; none when it cannot be
// read.
[[nodiscard]] std::vector<QImage> pictures(const QString& path);

} // namespace movieprobe
