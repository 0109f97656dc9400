#include "platform/ui/alertview.h"

#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
QList<QPointer<AlertView>>& shownAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}
} // namespace

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles, Handler handler)
    : m_title(title), m_message(message), m_handler(std::move(handler))
{
    setObjectName(QStringLiteral("alertView"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!cancelButtonTitle.isEmpty()) {
        m_buttons << cancelButtonTitle;
        m_hasCancel = true;
    }
    m_buttons << otherButtonTitles;

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("alertPanel"));
    panel->setStyleSheet(
        QStringLiteral("#alertPanel { background: rgba(20, 30, 60, 235); border-radius: 12px; }"
                       "QLabel { color: white; } QPushButton { padding: 6px 14px; }"));
    auto* box = new QVBoxLayout(panel);
    m_box = box;
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, panel);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        box->addWidget(t);
    }
    if (!message.isEmpty()) {
        auto* m = new QLabel(message, panel);
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        box->addWidget(m);
    }
    auto* row = new QHBoxLayout;
    for (int i = 0; i < m_buttons.size(); ++i) {
        auto* b = new QPushButton(m_buttons[i], panel);
        b->setObjectName(QStringLiteral("alertButton%1").arg(i));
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
    panel->setMinimumWidth(260);
    panel->setMaximumWidth(420);
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

void AlertView::setCopyableText(const QString& text)
{
    if (m_shown || !m_copyable.isNull()) {
        return;
    }
    m_copyable = text;
    auto* field = new QLineEdit(text, m_box->parentWidget());
    field->setObjectName(QStringLiteral("alertCopyableText"));
    field->setReadOnly(true);
    field->setCursorPosition(0);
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
    if (QWidget* window = Application::shared().keyWindow()) {
        setParent(window);
        setGeometry(window->rect());
    }
    m_shown = true;
    shownAlerts().append(this);
    DialogKeys::install();
    QWidget::show();
    raise();
    Trace::event(QStringLiteral("alert-shown"), traceName());
}

void AlertView::dismissWithClickedButtonIndex(int index)
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    m_shown = false;
    shownAlerts().removeAll(this);
    hide();
    Trace::event(QStringLiteral("alert-closed"), traceName());
    if (m_handler) {
        m_handler(this, index);
    }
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
    dismissWithClickedButtonIndex(int(m_buttons.size()) - 1);
    return true;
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
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

} // namespace platform
