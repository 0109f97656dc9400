#include "platform/social/socialfeeddialog.h"

#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
const QString kName = QStringLiteral("socialFeedDialog");

QLabel* line(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}
} // namespace

SocialFeedDialog::SocialFeedDialog(const QString& name, const QString& caption, const QString& description,
                                   std::function<void()> publish, std::function<void()> skip)
{
    setObjectName(kName);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("socialFeedPanel"));
    panel->setStyleSheet(
        QStringLiteral("#socialFeedPanel { background: rgb(59, 89, 152); border-radius: 8px; }"
                       "QLabel { color: white; } QPushButton { padding: 6px 14px; }"));
    auto* box = new QVBoxLayout(panel);
    box->addWidget(line(QStringLiteral("Post to your feed"), panel, true));
    box->addWidget(line(name, panel, true));
    box->addWidget(line(caption, panel));
    box->addWidget(line(description, panel));
    m_status = line(QString(), panel);
    box->addWidget(m_status);
    auto* row = new QHBoxLayout;
    m_skip = new QPushButton(QStringLiteral("Skip"), panel);
    DialogKeys::setCancelButton(m_skip);
    m_skip->setObjectName(QStringLiteral("socialDialogSkip"));
    m_publish = new QPushButton(QStringLiteral("Publish"), panel);
    m_publish->setObjectName(QStringLiteral("socialDialogPublish"));
    row->addWidget(m_skip);
    row->addStretch();
    row->addWidget(m_publish);
    box->addLayout(row);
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
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    panel->setMinimumWidth(300);
    panel->setMaximumWidth(440);
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

void SocialFeedDialog::present()
{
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
    m_publish->setEnabled(false);
    m_skip->setEnabled(false);
}

void SocialFeedDialog::close()
{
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
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

} // namespace platform
