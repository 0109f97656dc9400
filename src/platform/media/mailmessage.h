#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// A file carried by a mail: its bytes, its MIME type and the name the recipient sees.
struct MailAttachment
{
    QByteArray data;
    QString mimeType;
    QString fileName;
};

// What a screen asks the mail composer to send.
struct MailMessage
{
    QStringList toRecipients;
    QString subject;
    QString body;
    bool bodyIsHTML = false;
    QList<MailAttachment> attachments;
};

} // namespace platform
