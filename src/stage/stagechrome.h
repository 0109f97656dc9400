#pragma once

#include "platform/ui/imagebutton.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class EchopalViewController;

// The buttons around the stage that lead to the services beside the show: the about button with
// its once-per-process rotation through the maker's social images, the apps grid's button and the
// video gallery's button. They call the stage's operations when pressed; the stage hides and shows
// them with its controls. The rotation's delayed calls are the stage's, so that a pause of the
// stage cancels them. Main thread only.
class StageChrome
{
  public:
    explicit StageChrome(EchopalViewController& stage) : m_stage(stage) {}
    StageChrome(const StageChrome&) = delete;
    StageChrome& operator=(const StageChrome&) = delete;

    // The about and grid buttons, hidden, in `root`.
    void createButtons(QWidget* root);
    // The gallery button, once, hidden, in `view`.
    void createMediaView(QWidget* view);
    void positionAboutButton();
    void showAboutButton();
    // The basic controls shown or hidden.
    void toggleControls(bool show);

    void showBtnMediaPreview(bool show);
    [[nodiscard]] bool canShowMediaPreview() const;
    [[nodiscard]] bool mediaPreviewEnabled() const { return m_mediaPreviewEnabled; }
    void setMediaPreviewEnabled(bool enabled) { m_mediaPreviewEnabled = enabled; }
    [[nodiscard]] bool mediaButtonShown() const;

    void setGridButton();

    void scheduleAboutButtonImageRotation();
    void scheduleAboutButtonSwitch();
    void changeAboutButtonImage();
    void closeAbout();
    // The old about view or its text, which a touch closes.
    [[nodiscard]] bool isAboutView(const QWidget* view) const
    {
        return view && (view == m_aboutView || view == m_aboutTextView);
    }
    // Turns the button over (0.5 s, from its left edge) to the bundle picture `file`.
    static void animatedButtonFlipFromFile(const QString& file, platform::ImageButton* button,
                                           const QString& animID);

  private:
    EchopalViewController& m_stage;
    QPointer<platform::ImageButton> m_aboutButton;
    QPointer<platform::ImageButton> m_btnGrid;
    QPointer<platform::ImageButton> m_btnMedia;
    // The old about view and its text: a touch on either closes it.
    QPointer<QWidget> m_aboutView;
    QPointer<QWidget> m_aboutTextView;
    QStringList m_aboutImagesArray;
    int m_aboutImagesArrayIndex = 0;
    bool m_mediaPreviewEnabled = true;
};
