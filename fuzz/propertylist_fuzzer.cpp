// The property-list reader: whatever the bytes of a home file are, reading them either fails
// with a reason or gives a value, and a value the reader gives is one the writer can store and
// the reader take back (so a saved value never makes its own file unreadable).
#include "fuzzsupport.h"

#include "platform/foundation/propertylist.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = platform::PropertyList::fromData(bytes);
    if (!value)
        return 0;
    const QByteArray xml = platform::PropertyList::toXml(*value);
    const auto again = platform::PropertyList::fromData(xml);
    if (!again) {
        std::fprintf(stderr, "a value read from a property list cannot be read back once written: %s\n",
                     qPrintable(again.error().message));
        std::abort();
    }
    return 0;
}
