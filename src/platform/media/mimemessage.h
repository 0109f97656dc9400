#pragma once

#include "platform/media/mailmessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace platform {

// A mail as an Internet message file (.eml): a multipart message with the body as its first
// part and every attachment base64-encoded with its type and name, marked as unsent so that a
// mail program opens it as a draft. Whatever comes from users (addresses, subject, file names,
// types) is kept from breaking out of its header: line breaks and other control characters are
// dropped, quotes escaped, and an unknown type becomes application/octet-stream.
class MimeMessage
{
  public:
    [[nodiscard]] static QByteArray encode(const MailMessage& message, const QDateTime& date,
                                           const QByteArray& boundary);

    // A header value with control characters removed and runs of white space folded to one.
    [[nodiscard]] static QString headerSafe(const QString& value);
    // The value as it stands when it is plain ASCII, else as RFC 2047 encoded words, one to a
    // line when folded (for a header of its own), else separated by blanks.
    [[nodiscard]] static QByteArray encodedWords(const QString& value, bool fold = false);
    // An attachment's name as it goes into the message and onto disk: one file name, no folder.
    [[nodiscard]] static QString attachmentFileName(const QString& name);
};

} // namespace platform
