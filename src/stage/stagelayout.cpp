/*
 * Turns the desk geometry tables into StageLayout rectangles, building the tablet and phone
 * layouts once and handing out the one that matches the device.
 */
#include "stage/stagelayout.h"

#include "platform/ui/device.h"
#include "stage/deskgeometry.h"

namespace {

QRect rect(const DeskRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

StageLayout layoutOf(const DeskGeometry& g)
{
    // Aggregate initialisation: the rectangles must follow StageLayout's field order, since a
    // swapped pair would still compile.
    return {QSize(g.width, g.height), rect(g.recordButton), rect(g.aboutButton), rect(g.gridButton),
            rect(g.bannerHost),       rect(g.quibBody),     rect(g.dorvBody),    rect(g.quibActions),
            rect(g.dorvActions),      rect(g.fight),        rect(g.openGallery), rect(g.tv),
            rect(g.talkQuib),         rect(g.talkDorv)};
}

} // namespace

const StageLayout& StageLayout::current()
{
    // Both layouts are built on the first call and reused.
    static const StageLayout tablet = layoutOf(kTabletDesk);
    static const StageLayout phone = layoutOf(kPhoneDesk);
    return platform::Device::isTablet() ? tablet : phone;
}
