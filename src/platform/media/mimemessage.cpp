#include "platform/media/mimemessage.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

constexpr int kBase64LineLength = 76;
// Raw bytes per encoded word: 68 characters a word, so that even the first one fits on the line
// behind "Subject: " within the 78 characters a line should keep to.
constexpr int kEncodedWordBytes = 42;
// The length a header line should keep to; the hard limit is 998, which only a long file name
// without blanks comes near (and attachment names are kept well under it).
constexpr int kFoldAt = 78;
// File names on disk end at 255 bytes; the name a mail gives stays under that with room to spare.
constexpr int kMaxFileNameBytes = 200;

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

// "Name: value" folded at its blanks: a line breaks before the word that would take it past 78
// characters. The first word always stays behind the name.
QByteArray foldedHeader(const QByteArray& name, const QByteArray& value)
{
    QByteArray out = name + ':';
    qsizetype line = out.size();
    bool first = true;
    for (const QByteArray& word : value.split(' ')) {
        if (word.isEmpty()) {
            continue;
        }
        if (!first && line + 1 + word.size() > kFoldAt) {
            out += "\r\n";
            line = 0;
        }
        out += ' ' + word;
        line += 1 + word.size();
        first = false;
    }
    return out + "\r\n";
}

// Whether every word fits on a folded line of its own.
bool foldsAtBlanks(const QByteArray& text)
{
    for (const QByteArray& word : text.split(' ')) {
        if (word.size() + 1 > kFoldAt) {
            return false;
        }
    }
    return true;
}

// Encoded words separated by blanks, for any text; cut on character boundaries, never inside a
// UTF-8 sequence or a surrogate pair.
QByteArray wordsOf(const QString& safe)
{
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty()) {
            out += (out.isEmpty() ? QByteArray() : QByteArray(" ")) + "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
    };
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const qsizetype len = safe[i].isHighSurrogate() && i + 1 < safe.size() ? 2 : 1;
        const QByteArray bytes = safe.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > kEncodedWordBytes) {
            flush();
        }
        chunk += bytes;
        i += len - 1;
    }
    flush();
    return out;
}

// Free text for a header that folds: as it stands when it is ASCII and can be folded at its
// blanks, as encoded words otherwise (a word too long for any line would stay one long line).
QByteArray foldableText(const QString& value)
{
    const QString safe = MimeMessage::headerSafe(value);
    if (isAscii(safe) && foldsAtBlanks(safe.toLatin1())) {
        return safe.toLatin1();
    }
    return wordsOf(safe);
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
    if (out.toUtf8().size() > kMaxFileNameBytes) {
        // The end holds the type; the cut is made before it.
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && out.size() - dot <= 10 ? out.mid(dot) : QString();
        QString stem = out.left(out.size() - extension.size());
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxFileNameBytes) {
            stem.chop(stem.back().isLowSurrogate() && stem.size() > 1 ? 2 : 1);
        }
        out = stem.trimmed() + extension;
    }
    return out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")
               ? QStringLiteral("attachment")
               : out;
}

namespace {

QByteArray quotedParameter(const QString& value)
{
    return '"' + MimeMessage::encodedWords(value) + '"';
}

QByteArray rfc2822Date(const QDateTime& date)
{
    return QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
           " +0000";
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
    QByteArray words = wordsOf(safe);
    return fold ? words.replace(' ', "\r\n ") : words;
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
            encoded << foldableText(r);
        }
        out += foldedHeader("To", encoded.join(", "));
    }
    out += foldedHeader("Subject", foldableText(message.subject));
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
        out += foldedHeader("Content-Type",
                            mimeTypeOrDefault(a.mimeType).toLatin1() + "; name=" + quotedParameter(name));
        out += "Content-Transfer-Encoding: base64\r\n";
        out += foldedHeader("Content-Disposition", "attachment; filename=" + quotedParameter(name));
        out += "\r\n";
        out += base64Lines(a.data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace platform
