/*
 * Implements non-blocking alerts drawn as a dimmed overlay with a centred card. The constructor
 * stores the button titles with the cancel title first and builds the title, the message and a
 * button row whose last button is the default. setCopyableText() can add a read-only field before
 * show(). show() parents the overlay to the key window, adds it to a shared list and raises every
 * listed alert so the newest ends on top. A click, cancel() and accept() all lead to
 * dismissWithClickedButtonIndex(), which acts once: it unlists the alert, calls the handler and
 * schedules deletion. textFont() and titleFont() also size the text of other overlays.
 */
#include "platform/ui/alertview.h"

#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
// QPointer entries read as null once an alert is destroyed without being dismissed, and
// visibleAlerts() skips those entries.
QList<QPointer<AlertView>>& shownAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

QFont fontOfPixels(int pixels, bool bold)
{
    // Starting from the application font keeps its family and other attributes; only size and
    // weight change.
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
} // namespace

QFont AlertView::textFont(bool bold)
{
    // For example, 18 px text on a tablet and 13 px otherwise.
    return fontOfPixels(Device::isTablet() ? kTabletTextPixels : kPhoneTextPixels, bold);
}

QFont AlertView::titleFont()
{
    return fontOfPixels(Device::isTablet() ? kTabletTitlePixels : kPhoneTitlePixels, true);
}

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles, Handler handler)
    : m_title(title), m_message(message), m_handler(std::move(handler))
{
    setObjectName(QStringLiteral("alertView"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!cancelButtonTitle.isEmpty()) {
        // The cancel title takes index 0, and m_hasCancel records that index 0 is a real cancel.
        // With cancel "No" and others {"Yes"}, No is 0 and Yes is 1; with no cancel title, Yes is
        // 0.
        m_buttons << cancelButtonTitle;
        m_hasCancel = true;
    }
    m_buttons << otherButtonTitles;

    // A light card over the dimmed stage, in text as large as the rest of the program's: a dark
    // box on a darkened stage is easily missed.
    const bool tablet = Device::isTablet();
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("alertPanel"));
    // A plain QWidget paints a stylesheet background only with WA_StyledBackground set.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#alertPanel { background: %1; border: 2px solid %2; border-radius: 14px; }"
                       "QLabel { color: %3; background: transparent; }"
                       "QPushButton { color: %4; background: %5; border: 1px solid %4; border-radius: 8px;"
                       " padding: 8px 18px; }"
                       "QPushButton:default { color: %5; background: %4; }"
                       "QPushButton:focus { border: 3px solid %6; }"
                       "QLineEdit { color: %3; background: white; border: 1px solid %2; padding: 4px; }")
            .arg(kPanelColor.name(), kBorderColor.name(), kTextColor.name(), kButtonColor.name(),
                 kButtonFill.name(), kFocusColor.name()));
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(tablet ? 24 : 14, tablet ? 18 : 10, tablet ? 24 : 14, tablet ? 18 : 10);
    box->setSpacing(tablet ? 12 : 7);
    m_box = box;
    if (!title.isEmpty()) {
        // A title wraps at its spaces only: broken at a hyphen, a word or an option such as
        // "--audio-in" reads as two. Non-breaking hyphens look the same.
        QString shown = title;
        // U+2011 is a non-breaking hyphen.
        shown.replace(QLatin1Char('-'), QChar(0x2011));
        auto* t = new QLabel(shown, panel);
        t->setObjectName(QStringLiteral("alertTitle"));
        t->setFont(titleFont());
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        box->addWidget(t);
    }
    if (!message.isEmpty()) {
        auto* m = new QLabel(message, panel);
        m->setObjectName(QStringLiteral("alertMessage"));
        m->setFont(textFont());
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        box->addWidget(m);
    }
    auto* row = new QHBoxLayout;
    for (int i = 0; i < m_buttons.size(); ++i) {
        auto* b = new QPushButton(m_buttons[i], panel);
        b->setObjectName(QStringLiteral("alertButton%1").arg(i));
        b->setFont(textFont(true));
        // The index is captured by value, so each button reports its own position in m_buttons.
        connect(b, &QPushButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i); });
        // Drawn as the one Return presses.
        b->setDefault(i == m_buttons.size() - 1);
        row->addWidget(b);
    }
    box->addLayout(row);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    panel->setMinimumWidth(tablet ? 340 : 240);
    panel->setMaximumWidth(tablet ? 480 : 320);
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

void AlertView::setCopyableText(const QString& text)
{
    // Only one field can be added, and only while the alert is not yet shown.
    if (m_shown || !m_copyable.isNull()) {
        return;
    }
    m_copyable = text;
    auto* field = new QLineEdit(text, m_box->parentWidget());
    field->setObjectName(QStringLiteral("alertCopyableText"));
    field->setReadOnly(true);
    field->setCursorPosition(0);
    field->setFont(textFont());
    // Above the row of buttons.
    m_box->insertWidget(m_box->count() - 1, field);
}

QString AlertView::traceName() const
{
    return m_message.isEmpty() ? m_title : m_message;
}

void AlertView::show()
{
    if (m_shown) {
        return;
    }
    // Without a key window the alert becomes its own top-level window.
    if (QWidget* window = Application::shared().keyWindow()) {
        setParent(window);
        setGeometry(window->rect());
    }
    m_shown = true;
    shownAlerts().append(this);
    DialogKeys::install();
    QWidget::show();
    // This raises every listed alert, not only this one, so older alerts keep their stacking
    // order.
    raiseVisibleAlerts();
    Trace::event(QStringLiteral("alert-shown"), traceName());
}

void AlertView::dismissWithClickedButtonIndex(int index)
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    // Both flags are cleared before the handler runs, so a handler that shows another alert, or
    // asks isVisibleAlert(), sees this one gone.
    m_shown = false;
    shownAlerts().removeAll(this);
    hide();
    Trace::event(QStringLiteral("alert-closed"), traceName());
    if (m_handler) {
        m_handler(this, index);
    }
    // Deletion is deferred because this can run inside the button's own clicked signal, and the
    // handler has just been given this pointer.
    deleteLater();
}

bool AlertView::cancel()
{
    // A lone button is both the way out and the default.
    if (!m_shown || !(m_hasCancel || m_buttons.size() == 1)) {
        return false;
    }
    dismissWithClickedButtonIndex(0);
    return true;
}

bool AlertView::accept()
{
    if (!m_shown || m_buttons.isEmpty()) {
        return false;
    }
    // Return chooses the last button, the same one drawn as default.
    dismissWithClickedButtonIndex(int(m_buttons.size()) - 1);
    return true;
}

void AlertView::raiseVisibleAlerts()
{
    // Oldest first, so that the newest, the one the keys answer, ends on top.
    for (AlertView* alert : visibleAlerts()) {
        alert->raise();
    }
}

QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> out;
    for (const auto& a : shownAlerts()) {
        if (a) {
            out.append(a);
        }
    }
    return out;
}

void AlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // kDimColor is semi-transparent, so the window under the alert stays visible but darkened.
    p.fillRect(rect(), kDimColor);
}

} // namespace platform
