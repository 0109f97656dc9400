#include "recording/sharing/sharemessage.h"

#include "platform/foundation/trace.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"

// A message is made in two steps: the constructor gives it the device's panel size, and
// loadViewsWithText adds the centred background, a wrapping label inset 25 points, and the close
// cross, which also answers the cancel key. Closing detaches and deletes the message before its
// action runs.
ShareMessage::ShareMessage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shareMessage"));
    setGeometry(platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320));
}

void ShareMessage::loadViewsWithText(const QString& text, std::function<void()> action)
{
    m_text = text;
    m_action = std::move(action);
    auto* background = new platform::ImageView(this);
    const QImage image =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(image);
    // Translated so the picture's centre meets the message's centre, whatever the picture's size.
    background->setGeometry(QRect(QPoint(0, 0), image.size())
                                .translated(rect().center() - QRect(QPoint(0, 0), image.size()).center()));
    auto* label = new ShareLabel(QRect(25, 25, width() - 50, height() - 50), this);
    label->setObjectName(QStringLiteral("shareMessageText"));
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Placed from the message's own geometry, so the cross sits at its top-right corner.
    m_close = ShareCloseButton::buttonWithParentFrame(geometry(), this);
    m_close->setObjectName(QStringLiteral("shareMessageClose"));
    platform::DialogKeys::setCancelButton(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &ShareMessage::buttonClicked);
    platform::Trace::event(QStringLiteral("message-shown"), text);
}

void ShareMessage::buttonClicked()
{
    // A second click or cancel before the deferred delete happens does nothing.
    if (m_closed) {
        return;
    }
    m_closed = true;
    hide();
    setParent(nullptr);
    deleteLater();
    platform::Trace::event(QStringLiteral("message-closed"), m_text);
    // The action is moved out of the member before it runs, leaving m_action empty.
    if (auto action = std::move(m_action)) {
        action();
    }
}
