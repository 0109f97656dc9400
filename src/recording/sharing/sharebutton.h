#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QMargins>

// The share screens' large rounded button: the button picture, an icon at its left and a bold,
// shadowed title that shrinks to fit.
class ShareButton : public QAbstractButton
{
    Q_OBJECT

  public:
    // A button at `topLeft` with the button picture's size. The icon is left out when its
    // picture does not exist.
    static ShareButton* buttonWithText(const QString& text, const QString& icon, QPoint topLeft,
                                       QWidget* parent = nullptr);

    // Where the title may go, inside the button.
    [[nodiscard]] QMargins titleEdgeInsets() const { return m_insets; }
    [[nodiscard]] const QImage& background() const { return m_background; }
    // Where the title is drawn: inside the insets, with room left at both ends.
    [[nodiscard]] QRect titleRect() const;
    // The title's point size after shrinking to fit.
    [[nodiscard]] double titlePointSize() const;

  protected:
    explicit ShareButton(QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_background;
    QMargins m_insets;
};
