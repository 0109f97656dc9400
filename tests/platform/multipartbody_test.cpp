// A multipart body read the way a transfer reads it, a few bytes at a time: every part with its
// headers between boundaries, a device part read from the device, the length it announces equal
// to what it gives, and the same bytes again after a rewind (a transfer that has to start over).

#include "platform/services/multipartbody.h"

#include <QBuffer>

#include <gtest/gtest.h>

using platform::MultipartBody;

namespace {

QByteArray readAll(MultipartBody& body, qint64 step)
{
    QByteArray out;
    QByteArray chunk(int(step), '\0');
    for (qint64 n; (n = body.read(chunk.data(), step)) > 0;)
        out += chunk.left(int(n));
    return out;
}

} // namespace

TEST(MultipartBodyTest, GivesEveryPartBetweenBoundariesAndTheLengthItAnnounces)
{
    QBuffer movie;
    movie.setData(QByteArray(5000, 'm'));
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    MultipartBody body(MultipartBody::Kind::FormData);
    body.appendField("message", "hello & goodbye");
    MultipartBody::Part file;
    file.addHeader("Content-Disposition", R"(form-data; name="source"; filename="source")");
    file.addHeader("Content-Type", "video/mp4");
    file.device = &movie;
    body.append(std::move(file));

    const QByteArray type = body.contentType();
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=\""));
    const QByteArray boundary = type.mid(type.indexOf('"') + 1).chopped(1);

    for (const qint64 step : {1, 7, 4096, 100000}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(body.rewind());
        const QByteArray text = readAll(body, step);
        EXPECT_EQ(text.size(), body.size());
        EXPECT_EQ(text, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n" +
                            "hello & goodbye\r\n--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"source\"; filename=\"source\"\r\n" +
                            "Content-Type: video/mp4\r\n\r\n" + QByteArray(5000, 'm') + "\r\n--" + boundary +
                            "--\r\n");
    }
}

TEST(MultipartBodyTest, ADeviceThatCannotSayItsLengthLeavesTheLengthUnknown)
{
    struct Pipe : QBuffer
    {
        [[nodiscard]] bool isSequential() const override { return true; }
    } pipe;
    ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
    MultipartBody body(MultipartBody::Kind::Related);
    MultipartBody::Part part;
    part.device = &pipe;
    body.append(std::move(part));
    EXPECT_EQ(body.size(), -1);
    EXPECT_TRUE(body.contentType().startsWith("multipart/related"));
}
