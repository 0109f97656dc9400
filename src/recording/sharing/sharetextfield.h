#pragma once

#include <QImage>
#include <QLineEdit>

// A one-line input on a picture: the field takes the picture's size at the given point, with
// light grey text inset ten points on each side.
class ShareTextField : public QLineEdit
{
    Q_OBJECT

  public:
    ShareTextField(const QString& image, QPoint topLeft, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_background;
};
