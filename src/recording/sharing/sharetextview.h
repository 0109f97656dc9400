#pragma once

#include <QPlainTextEdit>

// A multi-line input over a field picture: clear, with light grey text.
class ShareTextView : public QPlainTextEdit
{
    Q_OBJECT

  public:
    explicit ShareTextView(const QRect& frame, QWidget* parent = nullptr);
};
