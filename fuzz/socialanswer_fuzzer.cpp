// The social network's answers as a finished exchange gives them: the first byte picks the
// transport outcome and the HTTP status, the rest is the body. Whatever arrives, the answer is
// either a value or an error that says something, never both, never a success on a failed status.
#include "fuzzsupport.h"

#include "platform/social/socialanswer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::array<int, 8> statuses{200, 201, 204, 0, 302, 400, 404, 500};
    static constexpr std::array<QNetworkReply::NetworkError, 4> networks{
        QNetworkReply::NoError, QNetworkReply::ConnectionRefusedError, QNetworkReply::TimeoutError,
        QNetworkReply::ContentNotFoundError};
    const int status = statuses[data[0] & 7];
    const auto network = networks[(data[0] >> 3) & 3];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto answer = platform::SocialAnswer::read(network, QString(), status, body);
    const bool failedStatus = status < 200 || status > 299;
    if (answer.ok && (failedStatus || answer.error.code != 0 || !answer.error.domain.isEmpty())) {
        std::fprintf(stderr, "success on status %d with error %d\n", status, answer.error.code);
        std::abort();
    }
    if (!answer.ok && answer.error.domain.isEmpty()) {
        std::fprintf(stderr, "a failure without an error, status %d\n", status);
        std::abort();
    }
    return 0;
}
