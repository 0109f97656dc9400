/*
 * Checks the page control: a row of at most eleven dots with back and forward arrows, a lit dot
 * that follows the current page, and a page-number image centred over that dot. The number images
 * come from KsxCustomNumbers, which joins digit images with a fixed overlap and keeps each number
 * it builds. The fixture points the bundle path at the build's bundle so the digit images can
 * load, and clears it afterwards. Every delegate call is recorded as a string in taps, so tests
 * compare the calls and their order as one list.
 */
#include "ksx/ksxcustomnumbers.h"
#include "ksx/ksxpagecontrol.h"
#include "platform/foundation/paths.h"
#include "platform/ui/imagebutton.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Acts as the control's delegate: back and forward become their names and a dot tap becomes its
// page index as text.
class PageControlTest : public ::testing::Test, public KsxPageControlDelegate
{
  protected:
    void SetUp() override { platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle")); }
    void TearDown() override { platform::Paths::setBundle(QString()); }
    void buttonBack() override { taps << "back"; }
    void buttonForward() override { taps << "forward"; }
    void buttonPage(int page) override { taps << QString::number(page); }

    QStringList taps;
};

// The control always holds min(pages, 11) dots, so with more than eleven pages the lit dot is a
// position in a window over the pages, not the page itself.
TEST_F(PageControlTest, TheLitDotFollowsThePageThroughTheWindow)
{
    struct Case
    {
        int pages;
        int page;
        int litDot;
        bool back;
        bool forward;
    };
    // Up to eleven pages the lit dot is the page. Past that, the last pages slide toward the last
    // dot: with 30 pages, page 24 lights dot 5, page 25 dot 6 and page 29 dot 10, that is 29 - 30
    // + 11; with 12 pages, page 11 lights dot 10. The back arrow is hidden on page 0 and the
    // forward arrow on the last page, so a single page hides both.
    const std::vector<Case> cases = {
        {1, 0, 0, false, false},   {3, 1, 1, true, true},     {3, 2, 2, true, false},
        {11, 10, 10, true, false}, {12, 11, 10, true, false}, {30, 0, 0, false, true},
        {30, 4, 4, true, true},    {30, 5, 5, true, true},    {30, 24, 5, true, true},
        {30, 25, 6, true, true},   {30, 29, 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, page " << c.page);
        KsxPageControl control(c.pages, true, true);
        EXPECT_EQ(control.dots().size(), std::min(c.pages, 11));
        control.setPageNumber(c.page);
        EXPECT_EQ(control.currentPage(), c.page);
        EXPECT_EQ(control.litDot(), c.litDot);
        EXPECT_EQ(!control.btnBack()->isHidden(), c.back);
        EXPECT_EQ(!control.btnForward()->isHidden(), c.forward);
        // The number sits centred over the lit dot.
        const QRect dot = control.dots()[c.litDot]->geometry();
        const QRect number = control.pageNumberView()->geometry();
        // The cast truncates: a dot at x 100 with a number 30 wide gives 100 + 9.5 - 15 = 94.5,
        // placed at 94.
        EXPECT_EQ(number.x(), static_cast<int>(dot.x() + 9.5 - number.width() * 0.5));
        // The image is for page + 1 because the shown number counts from one while pages count
        // from zero.
        EXPECT_EQ(number.size(),
                  control.numbers().getImageForNumber(c.page + 1).deviceIndependentSize().toSize());
    }
}

// With five pages only 0 to 4 are valid; -1, 5 and 99 are dropped, and setting page 2 again leaves
// the state as it was.
TEST_F(PageControlTest, RepeatedAndOutOfRangePagesChangeNothing)
{
    KsxPageControl control(5, false, false);
    control.setPageNumber(2);
    for (int page : {2, -1, 5, 99}) {
        control.setPageNumber(page);
        EXPECT_EQ(control.currentPage(), 2) << page;
        EXPECT_EQ(control.litDot(), 2) << page;
    }
}

TEST_F(PageControlTest, DotsAndArrowsTalkToTheDelegateUntilThereAreTooManyPages)
{
    KsxPageControl few(4, true, false);
    few.setDelegate(this);
    few.setPageNumber(1);
    emit few.btnBack()->pressed();
    emit few.btnForward()->pressed();
    emit few.dots()[3]->pressed();
    EXPECT_EQ(taps, (QStringList{"back", "forward", "3"}));
    // Four dots 18 apart, centred across 480, start at (480 - 4 * 18) * 0.5 + 3 = 207.
    EXPECT_EQ(few.dots()[0]->x(), static_cast<int>((480 - 4 * 18) * 0.5 + 3));
    EXPECT_EQ(few.dots()[1]->x() - few.dots()[0]->x(), 18);

    taps.clear();
    // Eleven pages is past the tappable limit: the dots ignore mouse events, so a press reaches no
    // delegate, and they are spaced across 540, the first at (540 - 11 * 30) * 0.5 = 105.
    KsxPageControl many(11, true, true);
    many.setDelegate(this);
    emit many.dots()[3]->pressed();
    EXPECT_TRUE(taps.isEmpty()) << "more than ten pages: dots are not for tapping";
    EXPECT_TRUE(many.dots()[3]->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(many.dots()[0]->x(), static_cast<int>((540 - 11 * 30) * 0.5));
}

// Runs once for each size of digit set, the true and the false constructor argument.
TEST_F(PageControlTest, NumbersAreJoinedDigitsWithAnOverlapAndKept)
{
    for (bool ipad : {true, false}) {
        KsxCustomNumbers numbers(ipad);
        const QImage one = numbers.getImageForNumber(1);
        const QImage zero = numbers.getImageForNumber(0);
        ASSERT_FALSE(one.isNull());
        ASSERT_FALSE(zero.isNull());
        const QImage ten = numbers.getImageForNumber(10);
        // Each join overlaps neighbouring digits: ten is the width of one plus the width of zero,
        // less 17 for the true set and 9 for the false one.
        EXPECT_EQ(ten.deviceIndependentSize().width(), one.deviceIndependentSize().width() +
                                                           zero.deviceIndependentSize().width() -
                                                           (ipad ? 17 : 9));
        EXPECT_EQ(ten.deviceIndependentSize().height(), ipad ? 56 : 28);
        // The cache count is read before asking for 10 again; an equal image with an unchanged
        // count shows the second answer came from the cache.
        const int cached = numbers.cachedCount();
        EXPECT_EQ(numbers.getImageForNumber(10), ten);
        EXPECT_EQ(numbers.cachedCount(), cached);
        // 1000000 has seven digits and so six joins, each adding a zero's width less the overlap;
        // it is the largest number drawn, while 1000001 and negatives give a null image.
        EXPECT_EQ(numbers.getImageForNumber(1000000).deviceIndependentSize().width(),
                  one.deviceIndependentSize().width() +
                      6 * (zero.deviceIndependentSize().width() - (ipad ? 17 : 9)));
        EXPECT_TRUE(numbers.getImageForNumber(1000001).isNull());
        EXPECT_TRUE(numbers.getImageForNumber(-1).isNull());
    }
}

} // namespace
