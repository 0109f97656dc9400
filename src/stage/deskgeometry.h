#pragma once

// The news desk in points, per device family: where the program puts its views and buttons, and
// where the art generator draws the anchors and the TV. Both read this one table, so that a touch
// on a drawn anchor lands in that anchor's region and the TV view covers the drawn screen.
// Plain numbers only: the art generator reads it without the program's libraries.

struct DeskRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct DeskGeometry
{
    int width = 0;
    int height = 0;
    DeskRect recordButton; // top left; the art leaves this corner plain
    DeskRect aboutButton;
    DeskRect gridButton; // top right; the art leaves this corner plain
    DeskRect bannerHost;
    DeskRect quibBody;
    DeskRect dorvBody;
    DeskRect quibActions; // on the desk before Quib
    DeskRect dorvActions;
    DeskRect fight; // between the anchors
    DeskRect openGallery;
    DeskRect tv;       // the TV's screen, at the front centre of the desk
    DeskRect talkQuib; // the turn switches (always hidden)
    DeskRect talkDorv;
};

inline constexpr DeskGeometry kTabletDesk{
    1024,
    768,
    {0, 0, 120, 120},
    {944, 120, 40, 40},
    {904, 0, 120, 120},
    {10, 0, 748, 110},
    {60, 170, 300, 430},
    {664, 170, 300, 430},
    {150, 640, 100, 100},
    {774, 640, 100, 100},
    {462, 410, 100, 100},
    {874, 640, 100, 100},
    {314, 518, 404, 228},
    {60, 120, 60, 40},
    {904, 120, 60, 40},
};

inline constexpr DeskGeometry kPhoneDesk{
    480,
    320,
    {0, 0, 60, 60},
    {430, 60, 40, 40},
    {420, 0, 60, 60},
    {0, 0, 320, 50},
    {28, 70, 140, 180},
    {312, 70, 140, 180},
    {70, 262, 48, 48},
    {362, 262, 48, 48},
    {216, 160, 48, 48},
    {412, 262, 48, 48},
    {157, 216, 168, 94},
    {28, 60, 30, 20},
    {420, 60, 30, 20},
};
