/*
 * Computes a device's stage sizes from its geometry table and maps each anchor's drawing space
 * into its body region with one uniform scale, centred across the region and aligned to its top.
 */
#include "stagelayout.h"

#include <algorithm>

namespace assetgen {

namespace {

QRectF toRectF(const PointRect& r)
{
    return QRectF(r.x, r.y, r.w, r.h);
}

} // namespace

StageLayout::StageLayout(Device device) : m_device(device), m_geometry(geometryFor(device)) {}

QSize StageLayout::pixelSize() const
{
    return {m_geometry.pointWidth * m_geometry.pixelScale, m_geometry.pointHeight * m_geometry.pixelScale};
}

QRectF StageLayout::body(Anchor anchor) const
{
    return toRectF(anchor == Anchor::Quib ? m_geometry.quibBody : m_geometry.dorvBody);
}

QRectF StageLayout::tvScreen() const
{
    return toRectF(m_geometry.tvScreen);
}

double StageLayout::anchorScale(Anchor anchor) const
{
    const QRectF region = body(anchor);
    // The smaller ratio wins so nothing is stretched: a 200 × 215 region gives min(0.667, 0.5) =
    // 0.5, so the figure is 150 wide and centred with 25 points on either side.
    return std::min(region.width() / kLocalWidth, region.height() / kLocalHeight);
}

double StageLayout::deskTop() const
{
    return body(Anchor::Quib).top() + kLocalDesk * anchorScale(Anchor::Quib);
}

QTransform StageLayout::anchorTransform(Anchor anchor) const
{
    const QRectF region = body(anchor);
    const double s = anchorScale(anchor);
    QTransform t;
    t.translate(region.left() + (region.width() - kLocalWidth * s) / 2.0, region.top());
    t.scale(s, s);
    return t;
}

} // namespace assetgen
