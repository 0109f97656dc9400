// HTTP answers through the request class: the input is the raw answer a server sends (status
// line, headers, body, in any framing and content encoding), to every connection, so a redirect
// to the server itself is followed to the same answer again. Whatever arrives, the request is
// answered exactly once, with a body no larger than its limit, and no reply underneath is failed
// twice.
//
// The server hangs up after every answer, so every framing, broken or not, ends with the
// connection: no input waits for a time-out. The program's time-outs run on a virtual clock that
// never moves here, so none of them ends a transfer early either.
#include "fuzzsupport.h"

#include "ksx/ksxasynchttprequest.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/virtualscheduler.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Answers every connection with the current input once the request has arrived, then hangs up.
class OneAnswerServer : public QTcpServer
{
  public:
    QByteArray answer;

  protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->setProperty("seen", socket->property("seen").toByteArray() + socket->readAll());
            if (!socket->property("seen").toByteArray().contains("\r\n\r\n") ||
                socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(answer);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

OneAnswerServer* server = nullptr;
platform::VirtualClock* virtualClock = nullptr;
platform::VirtualScheduler* virtualScheduler = nullptr;
QtMessageHandler previousHandler = nullptr;

void stopAtAReplyFailedTwice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("must only be called once"))) {
        std::fprintf(stderr, "a reply was failed twice: %s\n", qPrintable(message));
        std::abort();
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    virtualClock = new platform::VirtualClock;
    virtualScheduler = new platform::VirtualScheduler(*virtualClock);
    static platform::ScopedShared<platform::Clock> clockScope(*virtualClock);
    static platform::ScopedShared<platform::Scheduler> schedulerScope(*virtualScheduler);
    server = new OneAnswerServer;
    server->listen(QHostAddress::LocalHost, 0);
    previousHandler = qInstallMessageHandler(&stopAtAReplyFailedTwice);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the request is made, the rest is the answer.
    const uint8_t flags = data[0];
    server->answer = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qint64 limit = (flags & 2) ? 64 : 4096;

    auto request =
        KsxAsyncHttpRequest::create(QStringLiteral("http://127.0.0.1:%1/rest/grid").arg(server->serverPort()),
                                    (flags & 4) ? QStringLiteral("POST") : QStringLiteral("GET"), false);
    request->setAcceptEncodingGZip((flags & 1) != 0);
    request->setMaximumBodySize(limit);
    int answers = 0;
    qint64 bodySize = 0;
    QEventLoop loop;
    request->setCallback([&](KsxAsyncHttpRequest& done) {
        ++answers;
        bodySize = done.receivedData() ? done.receivedData()->size() : 0;
        (void)done.isHTTPSuccess();
        (void)done.getDataAsString();
        (void)done.getErrorString();
        loop.quit();
    });
    if (!request->sendRequestWithBody((flags & 4) ? QStringLiteral("ia=x") : QString())) {
        std::fprintf(stderr, "a fresh request was refused\n");
        std::abort();
    }
    request.reset();
    QTimer::singleShot(5000, &loop, [&] {
        std::fprintf(stderr, "no answer within 5 s from a server that has hung up\n");
        std::abort();
    });
    if (answers == 0)
        loop.exec();
    QCoreApplication::processEvents();
    if (answers != 1 || bodySize > limit) {
        std::fprintf(stderr, "answers %d, body %lld bytes of at most %lld\n", answers, (long long)bodySize,
                     (long long)limit);
        std::abort();
    }
    return 0;
}
