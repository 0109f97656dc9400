#pragma once

#include "platform/ui/imageview.h"
#include "platform/ui/viewcontroller.h"
#include "recording/sharing/ksxborderlabel.h"

#include <QAbstractButton>
#include <QPointer>

// Who hears from the share menu: the main view controller.
class PreshareDelegate
{
  public:
    virtual ~PreshareDelegate() = default;
    // The tag of the button touched (0 close, 1 play, 2 Photos, 3 Mail, 4 Facebook, 5 YouTube).
    virtual void preshareSelectedButton(int tag) = 0;
    // The menu offers the postcard image instead of the video: no replay, no YouTube.
    [[nodiscard]] virtual bool actionSheetImageMode() const { return false; }
};

// The menu that opens when a recording stops or its replay ends: replay the show, share it to
// Photos, Mail, Facebook or YouTube, or close. It only reports the button, at touch-down; the
// delegate decides what follows. On the tablet it is a 540 x 620 sheet in the middle of the
// screen, on the phone it covers the 480 x 320 screen over a still of the stage.
// Main thread only.
class Preshare : public platform::ViewController
{
    Q_OBJECT

  public:
    enum Tag { TagClose = 0, TagPlay = 1, TagPhotos = 2, TagMail = 3, TagFacebook = 4, TagYouTube = 5 };

    explicit Preshare(PreshareDelegate* delegate, QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void buttonSelected(QAbstractButton* button);

    [[nodiscard]] PreshareDelegate* delegate() const { return m_delegate; }
    void setDelegate(PreshareDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] bool isIpad() const { return m_isIpad; }
    // The menu's own area (the sheet on the tablet); button positions are in its coordinates.
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }
    [[nodiscard]] platform::ImageView* background() const { return m_background; }
    [[nodiscard]] KsxBorderLabel* label() const { return m_label; }
    [[nodiscard]] QAbstractButton* btnClose() const { return m_btnClose; }
    [[nodiscard]] QAbstractButton* btnPlay() const { return m_btnPlay; }
    [[nodiscard]] QAbstractButton* btnSharePhotos() const { return m_btnSharePhotos; }
    [[nodiscard]] QAbstractButton* btnShareMail() const { return m_btnShareMail; }
    [[nodiscard]] QAbstractButton* btnShareFacebook() const { return m_btnShareFacebook; }
    [[nodiscard]] QAbstractButton* btnShareYoutube() const { return m_btnShareYoutube; }

  private:
    PreshareDelegate* m_delegate = nullptr;
    bool m_isIpad = false;
    QPointer<QWidget> m_sheet;
    QPointer<platform::ImageView> m_background;
    QPointer<KsxBorderLabel> m_label;
    QPointer<QAbstractButton> m_btnClose;
    QPointer<QAbstractButton> m_btnPlay;
    QPointer<QAbstractButton> m_btnSharePhotos;
    QPointer<QAbstractButton> m_btnShareMail;
    QPointer<QAbstractButton> m_btnShareFacebook;
    QPointer<QAbstractButton> m_btnShareYoutube;
};
