#include "stage/stagelayout.h"

#include "platform/ui/device.h"

namespace {

const StageLayout kTablet{
    QSize(1024, 768),          QRect(0, 0, 120, 120), // record button
    QRect(944, 120, 40, 40),                          // about button
    QRect(904, 0, 120, 120),                          // grid button
    QRect(10, 0, 748, 110),                           // banner host
    QRect(60, 170, 300, 430),                         // Quib's body
    QRect(664, 170, 300, 430),                        // Dorv's body
    QRect(150, 640, 100, 100),                        // Quib's action button, on the desk before him
    QRect(774, 640, 100, 100),                        // Dorv's action button
    QRect(462, 410, 100, 100),                        // fight button, between them
    QRect(874, 640, 100, 100),                        // user-video bubble button
    QRect(314, 518, 404, 228),                        // TV
    QRect(60, 120, 60, 40),                           // turn switches (always hidden)
    QRect(904, 120, 60, 40),
};

const StageLayout kPhone{
    QSize(480, 320),         QRect(0, 0, 60, 60),     QRect(430, 60, 40, 40),   QRect(420, 0, 60, 60),
    QRect(0, 0, 320, 50),    QRect(28, 70, 140, 180), QRect(312, 70, 140, 180), QRect(70, 262, 48, 48),
    QRect(362, 262, 48, 48), QRect(216, 160, 48, 48), QRect(412, 262, 48, 48),  QRect(157, 216, 168, 94),
    QRect(28, 60, 30, 20),   QRect(420, 60, 30, 20),
};

} // namespace

const StageLayout& StageLayout::current()
{
    return platform::Device::isTablet() ? kTablet : kPhone;
}
