// The video service's XML answers: an uploaded entry (its links, its media addresses) and the
// error document. Whatever the text, the reader ends, and an entry called readable has both links.
#include "fuzzsupport.h"

#include "platform/social/serviceanswers.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto links = platform::ServiceAnswers::entryLinks(text);
    if (links.readable != (!links.selfLink.isEmpty() && !links.firstLink.isEmpty())) {
        std::fprintf(stderr, "readable %d with self \"%s\" and first \"%s\"\n", int(links.readable),
                     qPrintable(links.selfLink), qPrintable(links.firstLink));
        std::abort();
    }
    (void)platform::ServiceAnswers::mediaAddresses(text);
    const QString code = platform::ServiceAnswers::errorCode(text);
    if (code != code.trimmed()) {
        std::fprintf(stderr, "error code with surrounding space: \"%s\"\n", qPrintable(code));
        std::abort();
    }
    return 0;
}
