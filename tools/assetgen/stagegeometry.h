#pragma once

// The news-desk stage as drawn into every stage frame, in points, taken from the desk's geometry
// table that the program places its touch regions and TV view by. The tablet is drawn at 1x,
// the phone at 1x and the retina phone at 2x; the top corners under the record and grid buttons
// are plain backdrop.

#include "stage/deskgeometry.h"

namespace assetgen {

using PointRect = DeskRect;

enum class Device { Tablet, Phone, PhoneRetina };

struct StageGeometry
{
    int pointWidth;
    int pointHeight;
    int pixelScale;
    PointRect quibBody;
    PointRect dorvBody;
    PointRect tvScreen;
    int cornerButton; // side of the square kept free in the top corners
};

constexpr StageGeometry drawnGeometry(const DeskGeometry& desk, int pixelScale)
{
    return {desk.width, desk.height, pixelScale, desk.quibBody, desk.dorvBody, desk.tv, desk.recordButton.w};
}

inline constexpr StageGeometry kTabletGeometry = drawnGeometry(kTabletDesk, 1);
inline constexpr StageGeometry kPhoneGeometry = drawnGeometry(kPhoneDesk, 1);
inline constexpr StageGeometry kPhoneRetinaGeometry = drawnGeometry(kPhoneDesk, 2);

constexpr const StageGeometry& geometryFor(Device device)
{
    switch (device) {
    case Device::Tablet:
        return kTabletGeometry;
    case Device::Phone:
        return kPhoneGeometry;
    case Device::PhoneRetina:
        break;
    }
    return kPhoneRetinaGeometry;
}

// The frame folder of each device and the size and suffix of its TV clips.
struct DeviceFolders
{
    const char* animations;
    const char* clipSuffix;
    int clipWidth;
    int clipHeight;
    const char* imageSuffix; // "Ipad" on the tablet, nothing on the phones
};

constexpr DeviceFolders foldersFor(Device device)
{
    switch (device) {
    case Device::Tablet:
        return {"AnimationsVellumcastIpad", "_404", 404, 228, "Ipad"};
    case Device::PhoneRetina:
        return {"AnimationsVellumcast", "_334", 334, 188, ""};
    case Device::Phone:
        break;
    }
    return {"AnimationsVellumcastLow", "_167", 167, 94, ""};
}

} // namespace assetgen
