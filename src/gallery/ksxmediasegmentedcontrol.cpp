/*
 * Builds a vertical column of three image buttons and keeps one of them marked as selected. Each
 * press goes through selectButton, which redraws all three with the pressed or plain image and
 * emits valueChanged. The control's size comes from the stacked button heights and the first
 * button's width.
 */
#include "ksxmediasegmentedcontrol.h"

#include "platform/foundation/paths.h"
#include "platform/ui/imagebutton.h"

namespace {

struct Segment
{
    const char* stem;
    const char* name;
    const char* title;
};

// Per button: image name stem, object name and title; the My button has no title.
const Segment kSegments[3] = {
    {"media-topbutton", "btnTop", "Top"},
    {"media-middlebutton", "btnNew", "New"},
    {"media-bottombutton", "btnMy", ""},
};

// Index 0 pressed on a tablet loads "media-topbutton-pressIpad.png"; index must be 0 to 2.
QImage segmentImage(int index, bool pressed, bool isIpad)
{
    return QImage(platform::Paths::bundlePath(
        QLatin1String(kSegments[index].stem) + (pressed ? QStringLiteral("-press") : QString()) +
        (isIpad ? QStringLiteral("Ipad.png") : QStringLiteral(".png"))));
}

} // namespace

KsxMediaSegmentedControl::KsxMediaSegmentedControl(QPoint origin, bool isIpad, QWidget* parent)
    : QWidget(parent), m_isIpad(isIpad)
{
    setObjectName(QStringLiteral("mediaSegments"));
    int y = 0;
    int width = 0;
    for (int i = 0; i < 3; ++i) {
        auto* button = new platform::ImageButton(this);
        button->setObjectName(QLatin1String(kSegments[i].name));
        const QImage normal = segmentImage(i, false, isIpad);
        // A missing image falls back to a fixed size so the stack still has a height.
        const QSize size = normal.isNull() ? (isIpad ? QSize(180, 150) : QSize(90, 64)) : normal.size();
        button->setImage(normal);
        button->setGeometry(0, y, size.width(), size.height());
        button->setText(QLatin1String(kSegments[i].title));
        QFont font = button->font();
        font.setBold(true);
        font.setPixelSize(isIpad ? 32 : 16);
        button->setFont(font);
        button->setTitleColor(Qt::gray);
        connect(button, &QAbstractButton::pressed, this, [this, i] { selectButton(i); });
        m_buttons[i] = button;
        y += size.height();
        if (i == 0)
            width = size.width();
    }
    setGeometry(origin.x(), origin.y(), width, y);
}

platform::ImageButton* KsxMediaSegmentedControl::button(int index) const
{
    return index >= 0 && index < 3 ? m_buttons[index] : nullptr;
}

// Indexes m_buttons without a check, so index must be 0 to 2; the selected look reuses the pressed
// image.
void KsxMediaSegmentedControl::setButtonSelected(int index, bool selected)
{
    m_buttons[index]->setImage(segmentImage(index, selected, m_isIpad));
    m_buttons[index]->setTitleColor(selected ? Qt::white : Qt::gray);
    m_buttons[index]->setProperty("selected", selected);
    m_buttons[index]->update();
}

void KsxMediaSegmentedControl::selectButton(int index)
{
    m_selectedSegmentIndex = index;
    // An out-of-range index is still stored and still reported, but leaves every button as it was.
    if (index >= 0 && index < 3) {
        for (int i = 0; i < 3; ++i)
            setButtonSelected(i, i == index);
    }
    emit valueChanged();
}

void KsxMediaSegmentedControl::setSelectedIndex(int index)
{
    m_selectedSegmentIndex = index;
    selectButton(index);
}
