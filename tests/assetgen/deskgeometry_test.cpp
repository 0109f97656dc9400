// The drawn desk and the program's layout agree: what moves in an anchor's own animation stays
// inside the region the program treats as that anchor's body, on every device's art.

#include "stage/deskgeometry.h"

#include <QDir>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// Root of the generated bundle, holding one frame folder per device laid out as
// folder/name/name_NNNN.jpg.
const QString kBundle = QStringLiteral(VELLUMCAST_BIN_DIR "/bundle");

QImage frame(const QString& device, const QString& folder, int index)
{
    // Converts to 32-bit RGB so each scan line can be read as an array of QRgb.
    return QImage(QStringLiteral("%1/%2/%3/%3_%4.jpg")
                      .arg(kBundle, device, folder)
                      .arg(index, 4, 10, QLatin1Char('0')))
        .convertToFormat(QImage::Format_RGB32);
}

// The bounding box, in points, of the pixels that differ clearly between two frames.
QRect changedArea(const QImage& a, const QImage& b, int pixelScale)
{
    // An empty rectangle that grows through the union operator with each changed pixel.
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Compression noise stays well below this.
            if (std::abs(qGray(pa[x]) - qGray(pb[x])) > 48) {
                // Dividing by pixelScale turns pixels into points; for example, pixel (300, 120)
                // at scale 2 becomes point (150, 60).
                box |= QRect(x / pixelScale, y / pixelScale, 1, 1);
            }
        }
    }
    return box;
}

} // namespace

TEST(DeskGeometry, EachAnchorsOwnAnimationMovesOnlyInsideItsBodyRegion)
{
    struct Device
    {
        const char* folder;
        const DeskGeometry& desk;
        int pixelScale;
    };
    // The double-resolution phone art is checked against the phone desk at scale 2.
    const Device devices[] = {{"AnimationsVellumcastIpad", kTabletDesk, 1},
                              {"AnimationsVellumcastLow", kPhoneDesk, 1},
                              {"AnimationsVellumcast", kPhoneDesk, 2}};
    for (const Device& d : devices) {
        const QString device = QString::fromLatin1(d.folder);
        const QImage rest = frame(device, QStringLiteral("quib_talk"), 0);
        // The rest frame must be the desk size times the scale.
        ASSERT_EQ(rest.size(), QSize(d.desk.width, d.desk.height) * d.pixelScale) << d.folder;
        const std::pair<const char*, DeskRect> cases[] = {{"quib_poke", d.desk.quibBody},
                                                          {"quib_blink", d.desk.quibBody},
                                                          {"dorv_poke", d.desk.dorvBody},
                                                          {"dorv_blink", d.desk.dorvBody}};
        for (const auto& [folder, body] : cases) {
            const QRect region(body.x, body.y, body.w, body.h);
            const int count = int(QDir(kBundle + '/' + device + '/' + folder).entryList(QDir::Files).size());
            // At least three frames are needed before the union below means anything.
            ASSERT_GT(count, 2) << d.folder << ' ' << folder;
            QRect moved;
            // Merges the change boxes of frames 1 onward, each compared with the quib_talk rest
            // picture.
            for (int i = 1; i < count; ++i) {
                moved |= changedArea(rest, frame(device, QString::fromLatin1(folder), i), d.pixelScale);
            }
            EXPECT_FALSE(moved.isEmpty()) << d.folder << ' ' << folder;
            // The whole merged box must lie inside the body rectangle.
            EXPECT_TRUE(region.contains(moved))
                << d.folder << ' ' << folder << ": moved in (" << moved.x() << ',' << moved.y() << ' '
                << moved.width() << 'x' << moved.height() << "), body (" << body.x << ',' << body.y << ' '
                << body.w << 'x' << body.h << ')';
        }
    }
}
