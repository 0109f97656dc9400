#pragma once

#include <QRect>
#include <QString>

// Where the stage's views and buttons sit, in points, for the device in use: the desk's
// geometry table (shared with the art) as rectangles.
struct StageLayout
{
    QSize screen;
    QRect recordButton;
    QRect aboutButton;
    QRect gridButton;
    QRect bannerHost;
    QRect quibBody;
    QRect dorvBody;
    QRect quibActions;
    QRect dorvActions;
    QRect fight;
    QRect openGallery;
    QRect tv;
    QRect talkQuib;
    QRect talkDorv;

    static const StageLayout& current();
};
