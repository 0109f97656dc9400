/*
 * Draws the grid's page control: arrows and at most `kMaxDots` dots are built once in the
 * constructor. `setPageNumber` rejects repeated and out-of-range pages, shows or hides the arrows,
 * and calls `setPageDot`. `setPageDot` lights one dot inside a window of dots that slides over the
 * pages, then moves the page-number picture above that dot. Taps on the arrows and dots reach the
 * delegate only when one is set.
 */
#include "ksxpagecontrol.h"

#include "ksx/ksxresources.h"

#include "platform/foundation/paths.h"
#include "platform/ui/imagebutton.h"

#include <QLabel>

KsxPageControl::KsxPageControl(int pages, bool horizontal, bool isIpad, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_isIpad(isIpad), m_numbers(isIpad)
{
    setObjectName(QStringLiteral("pageControl"));
    const int width = isIpad ? 540 : (horizontal ? 480 : 280);
    setGeometry(0, 0, width, isIpad ? 94 : 45);

    const auto arrow = [this](const char* name, const QString& image, QRect frame) {
        auto* button = new platform::ImageButton(this);
        button->setObjectName(QLatin1String(name));
        button->setImage(KsxResources::image(image));
        button->setAspectFit(true);
        button->setGeometry(frame);
        return button;
    };
    if (isIpad) {
        m_btnBack = arrow("btnGridBack", QStringLiteral("ipad-arrow-left.png"), {-13, -10, 120, 120});
        m_btnForward = arrow("btnGridForward", QStringLiteral("ipad-arrow-right.png"), {430, -10, 120, 120});
    } else if (horizontal) {
        m_btnBack = arrow("btnGridBack", QStringLiteral("arrow-left.png"), {40, 0, 60, 60});
        m_btnForward = arrow("btnGridForward", QStringLiteral("arrow-right.png"), {380, 0, 60, 60});
    } else {
        m_btnBack = arrow("btnGridBack", QStringLiteral("arrow-left.png"), {-6, -5, 60, 60});
        m_btnForward = arrow("btnGridForward", QStringLiteral("arrow-right.png"), {227, -5, 60, 60});
    }
    connect(m_btnBack, &QAbstractButton::pressed, this, [this] {
        if (m_delegate)
            m_delegate->buttonBack();
    });
    connect(m_btnForward, &QAbstractButton::pressed, this, [this] {
        if (m_delegate)
            m_delegate->buttonForward();
    });

    // The dot count is clamped to 0..11: 20 pages give 11 dots and a negative count gives none.
    const int count = std::clamp(pages, 0, kMaxDots);
    const int size = isIpad ? 19 : 13;
    const int step = isIpad ? 30 : 18;
    // The dots are centred as a row: a phone portrait control 280 wide with 5 pages starts at (280
    // − 90) / 2 + 3 = 98, and a tablet with 5 pages starts at (540 − 150) / 2 = 195.
    int x = isIpad ? static_cast<int>((540 - count * 30) * 0.5)
                   : static_cast<int>((width - count * 18) * 0.5 + 3);
    const QImage blank = KsxResources::image(isIpad ? QStringLiteral("ipad-dot-blank-black.png")
                                                    : QStringLiteral("dot-blank-black.png"));
    for (int i = 0; i < count; ++i, x += step) {
        auto* dot = new platform::ImageButton(this);
        dot->setObjectName(QStringLiteral("gridDot%1").arg(i));
        dot->setImage(blank);
        dot->setGeometry(x, isIpad ? 56 : 28, size, size);
        // With more than 10 pages, the dots let clicks through and so cannot be tapped.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents, isDotNavigationDisabled());
        // Each dot reports its own index as the page to open.
        connect(dot, &QAbstractButton::pressed, this, [this, i] { changePage(i); });
        m_dotsArray.append(dot);
    }
    m_pageNumberView = new QLabel(this);
    m_pageNumberView->setObjectName(QStringLiteral("pageNumber"));
    // The number label occupies the strip above the dots. Only its x and size change later, in
    // `setPageDot`.
    m_pageNumberView->setGeometry(0, 0, isIpad ? 36 : 18, isIpad ? 56 : 28);
    // The arrows were created before the dots and label, so they are raised to stay on top where
    // they overlap.
    m_btnBack->raise();
    m_btnForward->raise();
}

void KsxPageControl::setPageNumber(int page)
{
    if (page == m_currentPage || page < 0 || page > m_pages - 1)
        return;
    // Back is hidden on the first page and forward on the last.
    m_btnBack->setHidden(page < 1);
    m_btnForward->setHidden(page + 1 >= m_pages);
    setPageDot(page);
    m_currentPage = page;
}

void KsxPageControl::setPageDot(int page)
{
    // The window start is chosen so the lit dot stays sixth while possible. For example, with 20
    // pages: page 3 gives start 0 and lights dot 3; page 12 gives start 7 and lights dot 5; page
    // 17 gives start 9 and lights dot 8.
    int start = 0;
    if (page < 5 || m_pages < kMaxDots)
        start = 0;
    else if (page < m_pages - 5)
        start = page - 5;
    else
        start = m_pages - kMaxDots;
    const QImage full = KsxResources::image(m_isIpad ? QStringLiteral("ipad-dot-full-black.png")
                                                     : QStringLiteral("dot-full-black.png"));
    const QImage blank = KsxResources::image(m_isIpad ? QStringLiteral("ipad-dot-blank-black.png")
                                                      : QStringLiteral("dot-blank-black.png"));
    m_litDot = page - start;
    for (int i = 0; i < m_dotsArray.size(); ++i)
        m_dotsArray[i]->setImage(i == m_litDot ? full : blank);
    // If the lit index falls outside the dots, the number label keeps its last picture and place.
    if (m_litDot < 0 || m_litDot >= m_dotsArray.size())
        return;
    const QImage number = m_numbers.getImageForNumber(page + 1);
    const QSize size = number.deviceIndependentSize().toSize();
    const QRect dot = m_dotsArray[m_litDot]->geometry();
    // The number is centred on the dot's centre, which is half the dot size (6.5 or 9.5). A dot at
    // x 98 with a 10-wide number puts the label at 98 + 6.5 − 5 = 99.
    const int x = static_cast<int>(dot.x() + (m_isIpad ? 9.5 : 6.5) - size.width() * 0.5);
    m_pageNumberView->setPixmap(QPixmap::fromImage(number));
    m_pageNumberView->setGeometry(x, m_pageNumberView->y(), size.width(), size.height());
}

void KsxPageControl::changePage(int dot)
{
    if (isDotNavigationDisabled() || !m_delegate)
        return;
    m_delegate->buttonPage(dot);
}
