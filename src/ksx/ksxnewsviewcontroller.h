/*
 * Declares the splash controller. It shares ownership of its news item and keeps a plain pointer
 * to the manager, which it does not delete. The tablet and orientation flags are fixed when it is
 * built. Its widget pointers stay null until `loadView` creates the widgets. The display time is
 * only stored and returned here, for whatever caller sets it.
 */
#pragma once

#include "ksx/ksxnewsitem.h"
#include "platform/ui/viewcontroller.h"

class KsxNews;
namespace platform {
class ImageButton;
}

// The news splash dialog: the item's picture, title and text, its action button and a close
// button. Touches outside the controls are swallowed.
class KsxNewsViewController : public platform::ViewController
{
    Q_OBJECT

  public:
    KsxNewsViewController(KsxNewsItemPtr item, KsxNews* manager);

    void loadView() override;
    void clickIconButton();
    void clickActionButton();
    void clickCloseButton();

    [[nodiscard]] const KsxNewsItemPtr& newsItem() const { return m_item; }
    void setNewsDisplayTime(double time) { m_newsDisplayTime = time; }
    [[nodiscard]] double newsDisplayTime() const { return m_newsDisplayTime; }
    // This is static so callers can get the image frame for a layout without an instance.
    [[nodiscard]] static QRect getBtnImageSmallRect(bool isIpad);
    [[nodiscard]] QRect getBtnImageRect() const;

  private:
    void updateNewsItemDisplay();

    KsxNewsItemPtr m_item;
    KsxNews* m_manager;
    bool m_isIpad;
    bool m_portrait;
    double m_newsDisplayTime = 0;
    platform::ImageButton* m_imageButton = nullptr;
    platform::ImageButton* m_actionButton = nullptr;
    platform::ImageButton* m_closeButton = nullptr;
    class QLabel* m_title = nullptr;
    class QTextEdit* m_description = nullptr;
};
