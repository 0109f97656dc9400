/*
 * Holds one pending completion until choose() answers it through the scheduler.
 */
#include "platform/media/fake/fakemediapicker.h"

#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"

namespace platform {

FakeMediaPicker::~FakeMediaPicker() = default;

void FakeMediaPicker::pickVideo(QWidget*, Completion completion)
{
    // A second pickVideo() cancels the first picker with nothing.
    if (m_pending) {
        (void)choose(std::nullopt);
    }
    ++m_shown;
    // An empty completion is replaced by a no-op, so isUp() still reports the picker.
    m_pending = completion ? std::move(completion) : Completion([](const std::optional<QString>&) {});
    Trace::event(QStringLiteral("screen-shown"), QStringLiteral("mediaPicker"));
}

bool FakeMediaPicker::choose(const std::optional<QString>& path)
{
    if (!m_pending) {
        return false;
    }
    Completion completion = std::move(m_pending);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly to make
    // isUp() false.
    m_pending = nullptr;
    Trace::event(QStringLiteral("screen-closed"), QStringLiteral("mediaPicker"));
    std::weak_ptr<int> alive = m_alive;
    Scheduler::shared().after(0, this, [alive, path, completion = std::move(completion)] {
        if (!alive.expired()) {
            completion(path);
        }
    });
    return true;
}

} // namespace platform
