#include "stage/uitextviewwithlinks.h"

#include <QMouseEvent>

UITextViewWithLinks::UITextViewWithLinks(QWidget* parent) : QTextBrowser(parent) {}

void UITextViewWithLinks::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void UITextViewWithLinks::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void UITextViewWithLinks::mouseReleaseEvent(QMouseEvent* event)
{
    // Handed on to the parent, as the end of a touch goes to the next responder.
    event->ignore();
}
