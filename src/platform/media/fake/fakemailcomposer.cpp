/*
 * Records each composed message and answers through the scheduler with the scripted result, which
 * is read when the answer runs.
 */
#include "platform/media/fake/fakemailcomposer.h"

#include "platform/foundation/scheduler.h"

namespace platform {

FakeMailComposer::~FakeMailComposer() = default;

void FakeMailComposer::compose(const MailMessage& message, Completion completion)
{
    m_messages.append(message);
    // If the fake is destroyed before the scheduler runs, the weak pointer has expired and the
    // answer is dropped.
    std::weak_ptr<int> alive = m_alive;
    Scheduler::shared().after(0, this, [this, alive, completion = std::move(completion)] {
        if (!alive.expired() && completion) {
            // m_result is read when the answer runs, so a setResult() after compose() still takes
            // effect.
            completion(m_result, m_result == MailComposeResult::Failed ? m_error : QString());
        }
    });
}

} // namespace platform
