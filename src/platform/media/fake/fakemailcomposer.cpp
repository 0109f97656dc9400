#include "platform/media/fake/fakemailcomposer.h"

#include "platform/foundation/scheduler.h"

namespace platform {

FakeMailComposer::~FakeMailComposer()
{
    Scheduler::shared().cancelAll(this);
}

void FakeMailComposer::compose(const MailMessage& message, Completion completion)
{
    m_messages.append(message);
    Scheduler::shared().after(0, this, [this, completion = std::move(completion)] {
        if (completion) {
            completion(m_result, m_result == MailComposeResult::Failed ? m_error : QString());
        }
    });
}

} // namespace platform
