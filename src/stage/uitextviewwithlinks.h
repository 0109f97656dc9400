#pragma once

#include <QTextBrowser>

// A text view that lets the end of a touch through to the view behind it; the beginning, moves
// and cancellations of touches go nowhere.
class UITextViewWithLinks : public QTextBrowser
{
    Q_OBJECT

  public:
    explicit UITextViewWithLinks(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
