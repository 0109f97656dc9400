#pragma once

// The news-desk stage as drawn into every stage frame, in points. The program's own layout
// table places its touch regions and the TV view on the same numbers, so change both together.
//
//   tablet 1024 x 768 points (drawn at 1024 x 768 pixels)
//     Quib's body region (60, 170, 300, 430), Dorv's (664, 170, 300, 430)
//     TV screen (314, 518, 404, 228), at the front centre of the desk
//     top-left 120 x 120 (record button) and top-right 120 x 120 (grid button) are plain backdrop
//   phone 480 x 320 points (drawn at 480 x 320 pixels; the retina phone draws the same at 2x)
//     Quib (28, 70, 140, 180), Dorv (312, 70, 140, 180), TV screen (157, 216, 168, 94)
//     top-left and top-right 60 x 60 are plain backdrop

namespace assetgen {

struct PointRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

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

inline constexpr StageGeometry kTabletGeometry{
    1024, 768, 1, {60, 170, 300, 430}, {664, 170, 300, 430}, {314, 518, 404, 228}, 120};
inline constexpr StageGeometry kPhoneGeometry{
    480, 320, 1, {28, 70, 140, 180}, {312, 70, 140, 180}, {157, 216, 168, 94}, 60};
inline constexpr StageGeometry kPhoneRetinaGeometry{
    480, 320, 2, {28, 70, 140, 180}, {312, 70, 140, 180}, {157, 216, 168, 94}, 60};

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
