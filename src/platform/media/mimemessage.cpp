#include "platform/media/mimemessage.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

constexpr int kBase64LineLength = 76;
// Raw bytes per encoded word, so that each word stays within the 75 characters mail allows.
constexpr int kEncodedWordBytes = 45;

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += kBase64LineLength) {
        out += encoded.mid(i, kBase64LineLength);
        out += "\r\n";
    }
    return out;
}

QString mimeTypeOrDefault(const QString& type)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return token.match(type).hasMatch() ? type.toLower() : QStringLiteral("application/octet-stream");
}

} // namespace

QString MimeMessage::attachmentFileName(const QString& name)
{
    QString out = MimeMessage::headerSafe(name);
    out.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).replace(QLatin1Char('/'), QLatin1Char('_'));
    out = out.trimmed();
    return out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..") ? QStringLiteral("attachment")
                                                                                    : out;
}

namespace {

QByteArray quotedParameter(const QString& value)
{
    return '"' + MimeMessage::encodedWords(value) + '"';
}

QByteArray rfc2822Date(const QDateTime& date)
{
    return QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

} // namespace

QString MimeMessage::headerSafe(const QString& value)
{
    QString out;
    out.reserve(value.size());
    bool space = false;
    for (QChar c : value) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty()) {
            out += QLatin1Char(' ');
        }
        space = false;
        out += c;
    }
    return out;
}

QByteArray MimeMessage::encodedWords(const QString& value, bool fold)
{
    const QString safe = headerSafe(value);
    if (isAscii(safe)) {
        return safe.toLatin1();
    }
    // Cut on character boundaries, never inside a UTF-8 sequence or a surrogate pair.
    const QByteArray separator = fold ? "\r\n " : " ";
    QByteArray out;
    QByteArray chunk;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        qsizetype len = safe[i].isHighSurrogate() && i + 1 < safe.size() ? 2 : 1;
        const QByteArray bytes = safe.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > kEncodedWordBytes) {
            out += (out.isEmpty() ? QByteArray() : separator) + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
        i += len - 1;
    }
    if (!chunk.isEmpty()) {
        out += (out.isEmpty() ? QByteArray() : separator) + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
    }
    return out;
}

QByteArray MimeMessage::encode(const MailMessage& message, const QDateTime& date, const QByteArray& boundary)
{
    QStringList recipients;
    for (const QString& r : message.toRecipients) {
        // A comma would make one entry two recipients.
        const QString safe = headerSafe(r).remove(QLatin1Char(',')).trimmed();
        if (!safe.isEmpty()) {
            recipients << safe;
        }
    }

    QByteArray out;
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " + rfc2822Date(date) + "\r\n";
    if (!recipients.isEmpty()) {
        QByteArrayList encoded;
        for (const QString& r : recipients) {
            encoded << encodedWords(r, true);
        }
        out += "To: " + encoded.join(", ") + "\r\n";
    }
    out += "Subject: " + encodedWords(message.subject, true) + "\r\n";
    out += "X-Unsent: 1\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";

    out += "--" + boundary + "\r\n";
    out += message.bodyIsHTML ? "Content-Type: text/html; charset=UTF-8\r\n"
                              : "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(message.body.toUtf8());

    for (const MailAttachment& a : message.attachments) {
        const QString name = attachmentFileName(a.fileName);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + mimeTypeOrDefault(a.mimeType).toLatin1() + "; name=" + quotedParameter(name) +
               "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=" + quotedParameter(name) + "\r\n\r\n";
        out += base64Lines(a.data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace platform
