/*
 * Parses the text of a mail into its top headers and, for a multipart body, its parts. `parse`
 * splits the headers from the body at the first blank line, then reads the boundary from
 * Content-Type and cuts the body at each boundary marker. Each part's headers are parsed the same
 * way and base64 content is decoded. `ok` is set only when a boundary and its closing marker were
 * both found; `read` adds reading the file.
 */
#include "support/mailfile.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// A line that starts with a space or tab continues the previous header and is joined to it with
// one space. A line with no colon, or with the colon first, is kept as a name with an empty value.
QList<QPair<QByteArray, QByteArray>> parseHeaders(const QByteArray& block)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (l.isEmpty()) {
            continue;
        }
        if ((l.startsWith(' ') || l.startsWith('\t')) && !out.isEmpty()) {
            out.last().second += ' ' + l.trimmed();
            continue;
        }
        const int colon = l.indexOf(':');
        if (colon <= 0) {
            out.append({l, QByteArray()}); // kept, so a test sees a broken line
            continue;
        }
        out.append({l.left(colon), l.mid(colon + 1).trimmed()});
    }
    return out;
}

// Returns where the headers end and sets where the body starts, preferring a CRLF blank line. For
// "A: b\n\nbody" the headers end at 4 and the body starts at 6; with no blank line the whole data
// counts as headers and the body is empty.
int headerEnd(const QByteArray& data, int* bodyStart)
{
    int at = data.indexOf("\r\n\r\n");
    if (at >= 0) {
        *bodyStart = at + 4;
        return at;
    }
    at = data.indexOf("\n\n");
    *bodyStart = at < 0 ? data.size() : at + 2;
    return at < 0 ? data.size() : at;
}
} // namespace

// Returns the first header whose name matches in any case; an empty value when none does.
QByteArray MailFile::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

int MailFile::headerCount(const QByteArray& name) const
{
    int n = 0;
    for (const auto& h : headers) {
        n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
    return n;
}

// Only UTF-8 words in base64 form are decoded; the whitespace after a word is consumed, so
// adjacent words join without a gap. The Latin-1 round trip carries the raw bytes through QString
// unchanged, and the whole is read as UTF-8 and trimmed.
QString MailFile::decodeWords(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=\\s*"));
    QString text = QString::fromLatin1(value);
    QByteArray out;
    int last = 0;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last).toLatin1();
        out += QByteArray::fromBase64(m.captured(1).toLatin1());
        last = m.capturedEnd();
    }
    out += text.mid(last).toLatin1();
    return QString::fromUtf8(out).trimmed();
}

QString MailFile::decodedHeader(const QByteArray& name) const
{
    return decodeWords(header(name));
}

// Only a quoted value is found, and only at the start of the header or after a semicolon, with the
// name matched in any case.
QByteArray MailFile::parameter(const QByteArray& value, const QByteArray& name)
{
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QString::fromLatin1(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(value));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

MailFile MailFile::parse(const QByteArray& data)
{
    MailFile mail;
    int bodyStart = 0;
    const int end = headerEnd(data, &bodyStart);
    mail.headers = parseHeaders(data.left(end));
    const QByteArray boundary = parameter(mail.header("Content-Type"), "boundary");
    if (boundary.isEmpty()) {
        return mail;
    }
    const QByteArray body = data.mid(bodyStart);
    const QByteArray marker = "--" + boundary;
    // Without a closing marker the parts are not read and `ok` stays false.
    const int closing = body.indexOf(marker + "--");
    if (closing < 0) {
        return mail;
    }
    int at = body.indexOf(marker);
    // The closing marker begins with the marker, so the last part ends where the closing marker
    // starts. A part's content keeps the line break that comes before the next marker.
    while (at >= 0 && at < closing) {
        const int start = body.indexOf('\n', at) + 1;
        int next = body.indexOf(marker, start);
        const QByteArray raw = body.mid(start, next - start);
        MailPart part;
        int partBody = 0;
        const int partEnd = headerEnd(raw, &partBody);
        for (const auto& h : parseHeaders(raw.left(partEnd))) {
            // Names are lower-cased, and a repeated header keeps only its last value.
            part.headers.insert(h.first.toLower(), h.second);
        }
        QByteArray content = raw.mid(partBody);
        // Line breaks are removed before a strict decode. Any invalid character turns the whole
        // content into "<bad base64>".
        if (part.headers.value("content-transfer-encoding").toLower() == "base64") {
            content.replace("\r", "").replace("\n", "");
            const auto decoded =
                QByteArray::fromBase64Encoding(content, QByteArray::AbortOnBase64DecodingErrors);
            content = decoded ? *decoded : QByteArray("<bad base64>");
        }
        part.content = content;
        mail.parts.append(part);
        at = next;
    }
    mail.ok = true;
    return mail;
}

MailFile MailFile::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parse(f.readAll());
}
