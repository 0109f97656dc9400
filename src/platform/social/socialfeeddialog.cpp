/*
 * Builds a dimmed overlay that covers the whole window, with a centred panel that previews a post
 * and offers Skip and Publish. The constructor lays out a title, the name, caption and description
 * labels, and a hidden status label, and wires each button to its callback. present() parents the
 * overlay to the key window and traces it. setSending() shows the status and disables both buttons
 * while the post is in flight. close() hides the overlay, traces it and schedules its deletion,
 * and m_closed makes any later close() do nothing.
 */
#include "platform/social/socialfeeddialog.h"

#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
// Serves as both the widget's object name and the name in the shown and closed trace events, so
// renaming it changes what the traces report.
const QString kName = QStringLiteral("socialFeedDialog");

// A line of the panel in the alerts' text, so that the post reads as large as the rest of the
// program. An empty line takes no room.
QLabel* line(const QString& text, QWidget* parent, const QString& name, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so markup inside a post's name or description is shown literally and not
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Layouts skip hidden widgets, so an empty field takes no spacing. The status label starts
    // empty, and therefore hidden, until setSending() fills it.
    label->setVisible(!text.isEmpty());
    return label;
}

// An address has no spaces to wrap at: it may wrap after each of its separators instead of
// running out of the panel.
QString breakableAddress(const QString& address)
{
    QString out;
    // A quarter extra is only a guess for the inserted markers; more separators than that just
    // grow the string as usual.
    out.reserve(address.size() + address.size() / 4);
    for (const QChar c : address) {
        out += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('&') ||
            c == QLatin1Char('=')) {
            // U+200B is a zero-width space: invisible, but a place where word wrap may break. For
            // example "a/b?c=d" can break after the '/', the '?' and the '='.
            out += QChar(0x200B);
        }
    }
    return out;
}
} // namespace

SocialFeedDialog::SocialFeedDialog(const QString& name, const QString& caption, const QString& description,
                                   std::function<void()> publish, std::function<void()> skip)
{
    setObjectName(kName);
    const bool tablet = Device::isTablet();
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("socialFeedPanel"));
    panel->setStyleSheet(
        QStringLiteral("#socialFeedPanel { background: rgb(59, 89, 152); border-radius: 8px; }"
                       "QLabel { color: white; } QPushButton { padding: 6px 14px; }"));
    auto* box = new QVBoxLayout(panel);
    // Margins are left, top, right, bottom: 20/16 on a tablet, 12/8 otherwise.
    box->setContentsMargins(tablet ? 20 : 12, tablet ? 16 : 8, tablet ? 20 : 12, tablet ? 16 : 8);
    box->setSpacing(tablet ? 10 : 5);
    box->addWidget(line(QStringLiteral("Post to your feed"), panel, QStringLiteral("socialFeedTitle"),
                        AlertView::titleFont()));
    box->addWidget(line(name, panel, QStringLiteral("socialFeedName"), AlertView::textFont(true)));
    box->addWidget(
        line(breakableAddress(caption), panel, QStringLiteral("socialFeedCaption"), AlertView::textFont()));
    box->addWidget(line(description, panel, QStringLiteral("socialFeedDescription"), AlertView::textFont()));
    m_status = line(QString(), panel, QStringLiteral("socialFeedStatus"), AlertView::textFont());
    box->addWidget(m_status);
    auto* row = new QHBoxLayout;
    m_skip = new QPushButton(QStringLiteral("Skip"), panel);
    DialogKeys::setCancelButton(m_skip);
    m_skip->setObjectName(QStringLiteral("socialDialogSkip"));
    m_skip->setFont(AlertView::textFont(true));
    m_publish = new QPushButton(QStringLiteral("Publish"), panel);
    m_publish->setObjectName(QStringLiteral("socialDialogPublish"));
    m_publish->setFont(AlertView::textFont(true));
    row->addWidget(m_skip);
    row->addStretch();
    row->addWidget(m_publish);
    box->addLayout(row);
    // The callbacks are moved into the lambdas, which the connections keep for the dialog's
    // lifetime. An empty std::function is tolerated, and a click then does nothing. Neither click
    // closes the dialog; that is left to the callbacks' owner through setSending() and close().
    connect(m_publish, &QPushButton::clicked, this, [publish = std::move(publish)] {
        if (publish) {
            publish();
        }
    });
    connect(m_skip, &QPushButton::clicked, this, [skip = std::move(skip)] {
        if (skip) {
            skip();
        }
    });
    // The outer layout fills the overlay, which present() sizes to the key window. The stretches
    // on all four sides centre the panel, which stays between 300 (400 on a tablet) and 440 pixels
    // wide.
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    panel->setMinimumWidth(tablet ? 400 : 300);
    panel->setMaximumWidth(440);
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

void SocialFeedDialog::present()
{
    // With no key window the dialog stays parentless and shows as its own top-level window, sized
    // by its layout.
    if (QWidget* window = Application::shared().keyWindow()) {
        setParent(window);
        setGeometry(window->rect());
    }
    show();
    raise();
    Trace::event(QStringLiteral("view-shown"), kName);
}

void SocialFeedDialog::setSending()
{
    m_status->setText(QStringLiteral("Posting..."));
    m_status->show();
    // Nothing here re-enables the buttons, so once sending starts the only way out is close().
    m_publish->setEnabled(false);
    m_skip->setEnabled(false);
}

void SocialFeedDialog::close()
{
    // Without this guard a second call would trace "view-closed" twice and schedule a second
    // deleteLater.
    if (m_closed) {
        return;
    }
    m_closed = true;
    hide();
    Trace::event(QStringLiteral("view-closed"), kName);
    deleteLater();
}

void SocialFeedDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A translucent black fill over the whole overlay dims the window beneath; the panel's
    // stylesheet background paints on top of it.
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

} // namespace platform
