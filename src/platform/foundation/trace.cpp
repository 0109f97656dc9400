#include "platform/foundation/trace.h"

#include "platform/foundation/mainthread.h"

namespace platform {

namespace {
Trace::Sink& sink()
{
    static Trace::Sink s;
    return s;
}
} // namespace

void Trace::setSink(Sink s)
{
    sink() = std::move(s);
}

void Trace::event(const QString& kind, const QString& name)
{
    // Events from other threads are put in order on the main thread.
    MainThread::runOrPost([kind, name] {
        if (sink()) {
            sink()(kind, name);
        }
    });
}

} // namespace platform
