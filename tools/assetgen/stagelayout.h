#pragma once

#include "stagegeometry.h"

#include <QRectF>
#include <QSize>
#include <QTransform>

namespace assetgen {

enum class Anchor { Quib, Dorv };

// One device's stage in points, plus the mapping of each anchor's drawing space into it.
// Anchors are drawn in a local space of kLocalWidth x kLocalHeight whose line y = kLocalDesk is
// the top of the desk; that space is scaled uniformly into the anchor's body region, so the
// phone's squatter regions keep round heads round.
class StageLayout
{
  public:
    static constexpr double kLocalWidth = 300.0;
    static constexpr double kLocalHeight = 430.0;
    static constexpr double kLocalDesk = 300.0;

    explicit StageLayout(Device device);

    Device device() const { return m_device; }
    QSize pixelSize() const;
    int pixelScale() const { return m_geometry.pixelScale; }
    QSizeF pointSize() const { return {double(m_geometry.pointWidth), double(m_geometry.pointHeight)}; }
    QRectF body(Anchor anchor) const;
    QRectF tvScreen() const;
    double cornerButton() const { return m_geometry.cornerButton; }
    double deskTop() const;
    double anchorScale(Anchor anchor) const;
    // Local anchor space to stage points.
    QTransform anchorTransform(Anchor anchor) const;
    QPointF toStage(Anchor anchor, QPointF local) const { return anchorTransform(anchor).map(local); }

  private:
    Device m_device;
    StageGeometry m_geometry;
};

} // namespace assetgen
