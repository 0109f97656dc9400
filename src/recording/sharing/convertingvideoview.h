#pragma once

#include <QWidget>

class KsxProgressBar;
class ShareLabel;

// The panel shown while the movie is made: an icon of the target, a label and a progress bar.
class ConvertingVideoView : public QWidget
{
    Q_OBJECT

  public:
    explicit ConvertingVideoView(QWidget* parent = nullptr);

    void loadViewWithIcon(const QString& icon);

    [[nodiscard]] KsxProgressBar* progressViewConvert() const { return m_progress; }
    [[nodiscard]] ShareLabel* labelConvertingVideo() const { return m_label; }
    [[nodiscard]] QString icon() const { return m_icon; }

  private:
    KsxProgressBar* m_progress = nullptr;
    ShareLabel* m_label = nullptr;
    QString m_icon;
};
