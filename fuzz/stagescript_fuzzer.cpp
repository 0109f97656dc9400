// Stage scripts as the driver reads them: whatever the text, parsing ends with a reason or with
// events in time order, each at a finite time within the script's limit.
#include "fuzzsupport.h"

#include "stagescript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > std::size_t(StageScript::kMaxBytes))
        return 0;
    StageScript script;
    if (!script.parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    double previous = 0;
    for (const StageEvent& event : script.events()) {
        if (!std::isfinite(event.time) || event.time < 0 || event.time > StageScript::kMaxTime ||
            event.time < previous) {
            std::fprintf(stderr, "event at %g after %g (line %d)\n", event.time, previous, event.line);
            std::abort();
        }
        previous = event.time;
    }
    return 0;
}
