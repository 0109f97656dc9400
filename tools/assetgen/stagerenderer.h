#pragma once

#include "stageframe.h"
#include "stagelayout.h"

#include <QByteArray>
#include <QImage>

namespace assetgen {

// Draws stage frames for one device. The still parts (backdrop, desk and TV, and each anchor at
// rest) are drawn once in the constructor; render() only adds what moves, so it is cheap and,
// being const, safe to call from several threads at once.
class StageRenderer
{
  public:
    explicit StageRenderer(Device device);

    const StageLayout& layout() const { return m_layout; }
    QImage render(const StageFrame& frame) const;

    static constexpr int kJpegQuality = 85;
    static QByteArray encodeJpeg(const QImage& image);
    static QByteArray encodePng(const QImage& image);

  private:
    QImage blank() const;
    void paintBackdrop(QPainter& p) const;
    void paintForeground(QPainter& p) const;
    void paintAnchor(QPainter& p, Anchor anchor, const AnchorPose& pose) const;

    StageLayout m_layout;
    QImage m_backdrop;
    QImage m_foreground;
    QImage m_withQuibAtRest;
    QImage m_withDorvAtRest;
};

} // namespace assetgen
