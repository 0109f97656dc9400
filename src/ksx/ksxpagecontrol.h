#pragma once

#include "ksx/ksxcustomnumbers.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
namespace platform {
class ImageButton;
}

// Where the page control's taps go.
class KsxPageControlDelegate
{
  public:
    virtual ~KsxPageControlDelegate() = default;
    virtual void buttonBack() {}
    virtual void buttonForward() {}
    virtual void buttonPage(int page) { (void)page; }
};

// The apps grid's page dots with a back and a forward arrow and the current page's number above
// its dot. At most 11 dots: with more pages they form a window that slides over the pages, and
// tapping a dot is then off.
class KsxPageControl : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kMaxDots = 11;

    KsxPageControl(int pages, bool horizontal, bool isIpad, QWidget* parent = nullptr);

    void setPageNumber(int page);
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] int pages() const { return m_pages; }
    [[nodiscard]] bool isDotNavigationDisabled() const { return m_pages > 10; }
    void setDelegate(KsxPageControlDelegate* delegate) { m_delegate = delegate; }

    [[nodiscard]] platform::ImageButton* btnBack() const { return m_btnBack; }
    [[nodiscard]] platform::ImageButton* btnForward() const { return m_btnForward; }
    [[nodiscard]] const QList<platform::ImageButton*>& dots() const { return m_dotsArray; }
    // The lit dot's index, -1 before the first page is set.
    [[nodiscard]] int litDot() const { return m_litDot; }
    [[nodiscard]] QLabel* pageNumberView() const { return m_pageNumberView; }
    [[nodiscard]] KsxCustomNumbers& numbers() { return m_numbers; }

  private:
    void setPageDot(int page);
    void changePage(int dot);

    int m_pages;
    bool m_isIpad;
    int m_currentPage = -1;
    int m_litDot = -1;
    QList<platform::ImageButton*> m_dotsArray;
    QLabel* m_pageNumberView = nullptr;
    KsxCustomNumbers m_numbers;
    platform::ImageButton* m_btnBack = nullptr;
    platform::ImageButton* m_btnForward = nullptr;
    KsxPageControlDelegate* m_delegate = nullptr;
};
