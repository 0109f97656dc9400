/*
 * Tests how mail is built and delivered. MimeMessage::encode turns a MailMessage into a multipart
 * message that the support parser MailFile reads back. UniqueFile writes and copies files under
 * names that never replace an existing one. DesktopMailComposer either hands a message to an
 * external program or saves it to an outbox folder. The composer tests run on their fixture's
 * virtual time: compose answers through its callback only after time is advanced. A shell script
 * written by the fixture is set as the hand-over program and records what it receives.
 */
#include "platform/foundation/scheduler.h"
#include "platform/media/desktopmailcomposer.h"
#include "platform/media/mimemessage.h"
#include "platform/media/uniquefile.h"
#include "support/mailfile.h"
#include "support/virtualtime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

using platform::DesktopMailComposer;
using platform::MailAttachment;
using platform::MailComposeResult;
using platform::MailMessage;
using platform::MimeMessage;
using platform::UniqueFile;

namespace {
// Seeded, so every run yields the same bytes; with the seed set to the size, as below, each
// attachment gets different content.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray out(size, '\0');
    QRandomGenerator gen(seed);
    for (auto& c : out) {
        c = char(gen.bounded(256));
    }
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing it with expected content fails
    // instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 3001 is not a multiple of 3, so the attachment's base64 ends in padding.
MailMessage movieMail()
{
    MailMessage m;
    m.subject = QStringLiteral("Vellumcast video");
    m.body = QStringLiteral("<p>Video size: 3 kB</p><b>promo</b>");
    m.bodyIsHTML = true;
    m.attachments.append(
        {randomBytes(3001, 5), QStringLiteral("video/mp4"), QStringLiteral("Vellumcast.mp4")});
    return m;
}

// A fixed time, so the Date header can be checked exactly.
const QDateTime kDate(QDate(2026, 5, 1), QTime(14, 3, 22), Qt::UTC);
} // namespace

TEST(MimeMessage, CarriesTheBodyAndEveryAttachmentByteForByte)
{
    MailMessage m = movieMail();
    // Sizes around the base64 group and line lengths, and every byte value.
    for (int size : {0, 1, 2, 56, 57, 58, 1000}) {
        m.attachments.append(
            {randomBytes(size, size), QStringLiteral("image/jpeg"), QStringLiteral("p%1.jpg").arg(size)});
    }
    const MailFile mail = MailFile::parse(MimeMessage::encode(m, kDate, "=_b0undary"));
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.header("MIME-Version"), "1.0");
    EXPECT_TRUE(mail.header("Content-Type").startsWith("multipart/mixed"));
    EXPECT_EQ(mail.header("Date"), "Fri, 01 May 2026 14:03:22 +0000");
    EXPECT_EQ(mail.decodedHeader("Subject"), QStringLiteral("Vellumcast video"));
    // One part for the body, then one for each attachment in the order appended.
    ASSERT_EQ(mail.parts.size(), 1 + m.attachments.size());
    EXPECT_TRUE(mail.parts[0].headers.value("content-type").startsWith("text/html; charset=UTF-8"));
    EXPECT_EQ(QString::fromUtf8(mail.parts[0].content), m.body);
    for (int i = 0; i < m.attachments.size(); ++i) {
        const MailPart& part = mail.parts[i + 1];
        EXPECT_EQ(part.content, m.attachments[i].data) << i;
        EXPECT_TRUE(part.headers.value("content-type").startsWith(m.attachments[i].mimeType.toLatin1()));
        // The attachment's name must appear both as the content-type name parameter and as the
        // content-disposition filename.
        EXPECT_EQ(MailFile::parameter(part.headers.value("content-type"), "name"),
                  m.attachments[i].fileName.toLatin1());
        EXPECT_EQ(MailFile::parameter(part.headers.value("content-disposition"), "filename"),
                  m.attachments[i].fileName.toLatin1());
        EXPECT_TRUE(part.headers.value("content-disposition").startsWith("attachment"));
    }
    // No line over the 998 characters mail allows.
    for (const QByteArray& line : MimeMessage::encode(m, kDate, "=_b").split('\n')) {
        EXPECT_LE(line.size(), 78);
    }
}

TEST(MimeMessage, UserTextNeverBreaksOutOfItsHeader)
{
    MailMessage m;
    // The first recipient carries a line break and a header, the second a comma that would make it
    // two addresses, and the third nothing but a line break.
    m.toRecipients = {QStringLiteral("a@example.org\r\nBcc: spy@example.org"),
                      QStringLiteral("b@example.org, c@x.org"), QStringLiteral("\n")};
    m.subject = QStringLiteral("Hello\r\nBcc: spy@example.org\r\n\r\nforged body");
    m.attachments.append(
        {"x", QStringLiteral("video/mp4\r\nX-Evil: 1"), QStringLiteral("../../\"evil\r\n.mp4")});
    const MailFile mail = MailFile::parse(MimeMessage::encode(m, kDate, "=_b"));
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.headerCount("Bcc"), 0);
    EXPECT_EQ(mail.headerCount("Subject"), 1);
    // Each run of CR and LF becomes one space, so even the double break before the forged body
    // leaves a single blank.
    EXPECT_EQ(mail.decodedHeader("Subject"), QStringLiteral("Hello Bcc: spy@example.org forged body"));
    // The comma inside the second recipient becomes a space, and the recipient that was only a
    // line break is dropped, leaving two entries joined by a comma.
    EXPECT_EQ(mail.header("To"), "a@example.org Bcc: spy@example.org, b@example.org c@x.org");
    ASSERT_EQ(mail.parts.size(), 2);
    // A content type carrying a line break is not used: the part falls back to
    // application/octet-stream, and the text after the break never becomes a header of its own.
    EXPECT_TRUE(mail.parts[1].headers.value("content-type").startsWith("application/octet-stream"));
    EXPECT_FALSE(mail.parts[1].headers.contains("x-evil"));
    const QByteArray name =
        MailFile::parameter(mail.parts[1].headers.value("content-disposition"), "filename");
    // Slashes and quotes are taken out of the file name, so it can neither climb folders nor end
    // the quoted parameter early.
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains('"'));
    EXPECT_EQ(mail.parts[1].content, "x");
}

TEST(MimeMessage, NonAsciiTextIsEncodedAndComesBack)
{
    const QStringList subjects{QStringLiteral("Vidéo"),
                               QStringLiteral("日本語のタイトル日本語のタイトル日本語のタイトル"),
                               QStringLiteral("emoji 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀")};
    for (const QString& s : subjects) {
        MailMessage m;
        m.subject = s;
        m.toRecipients = {QStringLiteral("Zoë <z@example.org>")};
        m.attachments.append({"x", QStringLiteral("image/jpeg"), QStringLiteral("café.jpg")});
        const QByteArray eml = MimeMessage::encode(m, kDate, "=_b");
        // Every byte must be 7-bit, so accented, Japanese and emoji text can only appear as
        // encoded words.
        for (char c : eml) {
            ASSERT_LT(uchar(c), 128) << "raw 8-bit byte in the message";
        }
        const MailFile mail = MailFile::parse(eml);
        EXPECT_EQ(mail.decodedHeader("Subject"), s);
        EXPECT_EQ(mail.decodedHeader("To"), QStringLiteral("Zoë <z@example.org>"));
        // The filename parameter is encoded too and must be decoded before comparing.
        EXPECT_EQ(MailFile::decodeWords(
                      MailFile::parameter(mail.parts[1].headers.value("content-disposition"), "filename")),
                  QStringLiteral("café.jpg"));
    }
}

// Headers are folded as mail requires: no line past 998 characters, and past 78 only where an
// attachment's name has no blank to break at. What a reader unfolds is what was given.
TEST(MimeMessage, LongHeadersAreFoldedAndReadBackWhole)
{
    // 27 characters repeated 120 times, 3239 after trimming, with blanks to fold at.
    const QString words = QString("lorem ipsum dolor sit amet ").repeated(120).trimmed();
    struct Row
    {
        const char* name;
        QString subject;
        QStringList to;
        QString attachment;
    };
    // The rows cover text that breaks at blanks, text with no blank at all, non-ASCII text, many
    // recipients, and attachment names too long to keep.
    const std::vector<Row> rows = {
        {"ascii words", words, {"a@example.org"}, "Vellumcast.mp4"},
        {"one ascii word", QString(3000, 'x'), {"a@example.org"}, "Vellumcast.mp4"},
        {"words and a long word",
         "see " + QString(90, 'y') + " and more",
         {"a@example.org"},
         "Vellumcast.mp4"},
        {"non-ascii", QString::fromUtf8("caf\u00e9 ").repeated(400).trimmed(), {"a@example.org"}, "x.jpg"},
        {"many recipients", "hi", QStringList(120, QStringLiteral("someone.long.name@example.org")), "x.jpg"},
        {"a recipient without blanks", "hi", {QString(1200, 'r') + "@example.org"}, "x.jpg"},
        {"long file name", "hi", {"a@example.org"}, QString(900, 'f') + ".mp4"},
        {"long file name with blanks", "hi", {"a@example.org"}, QString("part ").repeated(150) + ".mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MailMessage m;
        m.subject = row.subject;
        m.toRecipients = row.to;
        m.attachments.append({"x", QStringLiteral("video/mp4"), row.attachment});
        const QByteArray eml = MimeMessage::encode(m, kDate, "=_b");
        // Everything before the first empty line is the message's own header block, so the
        // 78-column check below leaves out the headers of its parts.
        const QByteArray head = eml.left(eml.indexOf("\r\n\r\n"));
        for (const QByteArray& line : eml.split('\n')) {
            // Splitting on LF leaves the CR at the end of each line, hence the extra character.
            EXPECT_LE(line.size(), 998 + 1);
        }
        for (const QByteArray& line : head.split('\n')) {
            EXPECT_LE(line.size(), 78 + 1) << line.left(100).toStdString();
        }
        const MailFile mail = MailFile::parse(eml);
        ASSERT_TRUE(mail.ok);
        // Folding may move or add blanks, so they are removed before comparing; the next line
        // checks the length after runs of whitespace collapse.
        EXPECT_EQ(mail.decodedHeader("Subject").remove(' '), QString(row.subject).remove(' '));
        EXPECT_EQ(mail.decodedHeader("Subject").simplified().size(), row.subject.simplified().size());
        EXPECT_EQ(mail.decodedHeader("To"), row.to.join(", "));
        const QString name = MailFile::decodeWords(
            MailFile::parameter(mail.parts[1].headers.value("content-disposition"), "filename"));
        EXPECT_TRUE(name.endsWith(".mp4") || name.endsWith(".jpg")) << name.toStdString();
        // An overlong attachment name is cut to at most 200 UTF-8 bytes: 900 'f' plus ".mp4" is
        // 904, so it must shrink.
        EXPECT_LE(name.toUtf8().size(), 200);
        // After dropping the 4-character extension, what is left must start the name that was
        // given.
        EXPECT_TRUE(row.attachment.startsWith(name.left(name.size() - 4).trimmed())) << name.toStdString();
    }
}

TEST(UniqueFile, NeverReplacesAFileAndLeavesNoPartialOne)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Videos/Vellumcast");
    const auto first = UniqueFile::write(folder, "Vellumcast", "mp4", "first");
    const auto second = UniqueFile::write(folder, "Vellumcast", "mp4", "second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), "Vellumcast.mp4");
    // The second write finds the first name taken and gets " 2" before the extension.
    EXPECT_EQ(QFileInfo(*second).fileName(), "Vellumcast 2.mp4");
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_EQ(readFile(*second), "second");

    QFile src(dir.filePath("src.bin"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(randomBytes(3 << 20, 9));
    src.close();
    const auto copied = UniqueFile::copy(src.fileName(), folder, "Vellumcast", "mp4");
    ASSERT_TRUE(copied);
    // The first two names exist, so the copy becomes number 3 and leaves the first file's content
    // alone.
    EXPECT_EQ(QFileInfo(*copied).fileName(), "Vellumcast 3.mp4");
    EXPECT_EQ(readFile(*copied), readFile(src.fileName()));
    EXPECT_EQ(readFile(*first), "first");

    // A missing source yields no file.
    EXPECT_FALSE(UniqueFile::copy(dir.filePath("missing.mp4"), folder, "Vellumcast", "mp4"));
    // A folder that cannot exist: under a plain file.
    EXPECT_FALSE(UniqueFile::write(src.fileName() + "/sub", "Vellumcast", "mp4", "x"));
    // Hidden files are counted too: exactly the three written above may exist, so the failed calls
    // left nothing behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(UniqueFile, StemsAreOneFileName)
{
    // Folder parts and separators go and the remaining words are joined by a space.
    EXPECT_EQ(UniqueFile::safeStem("../../etc/passwd"), "etc passwd");
    EXPECT_EQ(UniqueFile::safeStem("a\r\nb"), "a b");
    // An empty stem, or one of dots alone, becomes "Untitled".
    EXPECT_EQ(UniqueFile::safeStem(""), "Untitled");
    EXPECT_EQ(UniqueFile::safeStem("..."), "Untitled");
    // 300 copies of é take 600 UTF-8 bytes, which must be cut to 200 or fewer.
    EXPECT_LE(UniqueFile::safeStem(QString(300, QChar(0x00e9))).toUtf8().size(), 200);
}

class DesktopMailComposerTest : public VirtualTimeTest
{
  protected:
    struct Answer
    {
        int count = 0;
        MailComposeResult result = MailComposeResult::Cancelled;
        QString error;
    };

    DesktopMailComposer::Options headless()
    {
        DesktopMailComposer::Options o;
        o.outbox = homeDir() + "/Documents/Outbox";
        // With no mail program configured, the composer can only save to the outbox.
        o.mailProgramConfigured = [] { return false; };
        return o;
    }

    // A stand-in for the desktop's hand-over: records its arguments, copies each attachment
    // and ends with the given status.
    QString handoverScript(int status)
    {
        const QString path = homeDir() + "/xdg-email";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral(
                "#!/bin/sh\nout=%1/handover\nmkdir -p \"$out\"\n"
                ": > \"$out/args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out/args\"; done\n"
                "while [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then cp \"$2\" \"$out/\"; fi; shift; done\n"
                "[ %2 -eq 0 ] || echo 'no mail account' >&2\nexit %2\n")
                .arg(homeDir())
                .arg(status)
                .toUtf8());
        f.close();
        // The script is run as a program, so its owner must be able to execute it.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The callback holds answer by reference, so answer must outlive the composer's pending call.
    void compose(DesktopMailComposer& composer, const MailMessage& m, Answer& answer)
    {
        composer.compose(m, [&answer](MailComposeResult r, const QString& e) {
            ++answer.count;
            answer.result = r;
            answer.error = e;
        });
    }

    // The hand-over is a real process: wait for it, moving virtual time along.
    void waitFor(const Answer& answer)
    {
        // Wall-clock time bounds the wait at 10 seconds, so a hand-over that never ends fails the
        // test instead of hanging it.
        QElapsedTimer t;
        t.start();
        while (answer.count == 0 && t.elapsed() < 10000) {
            advance(0.01);
        }
    }
};

TEST_F(DesktopMailComposerTest, WithoutAMailProgramTheMessageIsSavedToTheOutbox)
{
    DesktopMailComposer composer(headless());
    ASSERT_TRUE(composer.canSendMail());
    Answer a;
    compose(composer, movieMail(), a);
    // The answer must come on a later turn of the event loop, never from inside compose.
    EXPECT_EQ(a.count, 0) << "answered from inside the call";
    advance(0.01);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.result, MailComposeResult::Saved);
    const QString first = composer.lastMessagePath();
    // The saved file is named after the subject, with .eml as its extension.
    EXPECT_EQ(QFileInfo(first).fileName(), "Vellumcast video.eml");
    const MailFile mail = MailFile::read(first);
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.parts.value(1).content, movieMail().attachments[0].data);

    Answer b;
    compose(composer, movieMail(), b);
    advance(0.01);
    EXPECT_EQ(b.result, MailComposeResult::Saved);
    // A second message with the same subject is numbered as UniqueFile numbers names, and the
    // first must still parse.
    EXPECT_EQ(QFileInfo(composer.lastMessagePath()).fileName(), "Vellumcast video 2.eml");
    EXPECT_TRUE(MailFile::read(first).ok) << "the earlier message was touched";
}

TEST_F(DesktopMailComposerTest, NeitherOutboxNorMailProgramMeansMailCannotBeSent)
{
    QFile plain(homeDir() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    auto o = headless();
    // An outbox under a plain file cannot be created, so with no mail program the send fails with
    // a reason.
    o.outbox = plain.fileName() + "/Outbox";
    DesktopMailComposer composer(o);
    EXPECT_FALSE(composer.canSendMail());
    Answer a;
    compose(composer, movieMail(), a);
    advance(0.01);
    EXPECT_EQ(a.result, MailComposeResult::Failed);
    EXPECT_FALSE(a.error.isEmpty());

    // A configured mail program alone is enough.
    o.handoverProgram = handoverScript(0);
    // Once a hand-over program exists and a mail program is configured, the unusable outbox no
    // longer matters.
    o.mailProgramConfigured = [] { return true; };
    EXPECT_TRUE(DesktopMailComposer(o).canSendMail());
}

TEST_F(DesktopMailComposerTest, AMailProgramGetsTheMessageWithItsAttachment)
{
    auto o = headless();
    o.handoverProgram = handoverScript(0);
    o.mailProgramConfigured = [] { return true; };
    DesktopMailComposer composer(o);
    MailMessage m = movieMail();
    // A recipient that looks like an option must not reach the program's arguments.
    m.toRecipients = {QStringLiteral("--help"), QStringLiteral("friend@example.org")};
    Answer a;
    compose(composer, m, a);
    waitFor(a);
    EXPECT_EQ(a.result, MailComposeResult::Sent) << a.error.toStdString();
    const QStringList args =
        QString::fromUtf8(readFile(homeDir() + "/handover/args")).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(args.contains("--subject"));
    EXPECT_EQ(args.value(args.indexOf("--subject") + 1), "Vellumcast video");
    // The recorded arguments are split by line, so only the body's first line, the paragraph's
    // text without tags, follows --body.
    EXPECT_EQ(args.value(args.indexOf("--body") + 1), "Video size: 3 kB");
    // Recipients come after every option.
    EXPECT_EQ(args.last(), "friend@example.org");
    EXPECT_FALSE(args.contains("--help"));
    // The script copied the attachment under its own file name, so its bytes show what the program
    // received.
    EXPECT_EQ(readFile(homeDir() + "/handover/Vellumcast.mp4"), m.attachments[0].data);
    EXPECT_TRUE(MailFile::read(composer.lastMessagePath()).ok) << "the outbox copy is kept";
}

TEST_F(DesktopMailComposerTest, AFailedHandOverSaysWhy)
{
    auto o = headless();
    o.handoverProgram = handoverScript(3);
    o.mailProgramConfigured = [] { return true; };
    DesktopMailComposer composer(o);
    Answer a;
    compose(composer, movieMail(), a);
    waitFor(a);
    EXPECT_EQ(a.result, MailComposeResult::Failed);
    // The error reports both the exit status and what the program wrote to standard error.
    EXPECT_TRUE(a.error.contains("3")) << a.error.toStdString();
    EXPECT_TRUE(a.error.contains("no mail account")) << a.error.toStdString();

    // A hand-over program that does not exist counts as no mail program at all.
    o.handoverProgram = homeDir() + "/missing-xdg-email";
    DesktopMailComposer missing(o);
    // A hand-over path that does not exist leaves handover() empty, even with a mail program
    // configured.
    EXPECT_TRUE(missing.handover().isEmpty());
    Answer b;
    compose(missing, movieMail(), b);
    advance(0.01);
    // With no usable hand-over, the message is saved to the outbox instead.
    EXPECT_EQ(b.result, MailComposeResult::Saved);
}
