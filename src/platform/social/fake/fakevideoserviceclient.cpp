/*
 * Plays back a scripted upload for tests. insertEntry() records its arguments, makes the new
 * upload the only running one, and on the next scheduler pass starts step(). step() reports each
 * progress step 0.1 scheduler time apart and then completes, unless `hold` is set, in which case
 * finishHeld() completes it. Each callback checks m_running, so a later upload or cancel()
 * silences the earlier one's queued steps.
 */
#include "platform/social/fake/fakevideoserviceclient.h"

#include "platform/foundation/scheduler.h"

namespace platform {

FakeVideoServiceClient::~FakeVideoServiceClient() = default;

void FakeVideoServiceClient::setUserCredentials(const QString& u, const QString& p)
{
    user = u;
    password = p;
}

QUrl FakeVideoServiceClient::uploadUrlForUser(const QString& u) const
{
    return QUrl(QStringLiteral("http://video.invalid/feeds/api/users/") + u + QStringLiteral("/uploads"));
}

VideoServiceClient::Ticket FakeVideoServiceClient::insertEntry(const VideoUploadEntry& entry,
                                                               const QUrl& uploadUrl, Progress progress,
                                                               Completion completion)
{
    entries.append(entry);
    uploadUrls.append(uploadUrl);
    // Replacing m_running means any upload still in progress stops getting progress and completion
    // reports.
    const Ticket ticket = m_next++;
    m_running = ticket;
    m_progress = std::move(progress);
    m_completion = std::move(completion);
    std::weak_ptr<int> alive = m_alive;
    Scheduler::shared().after(0, this, [this, alive, ticket] {
        if (!alive.expired()) {
            step(ticket, 0);
        }
    });
    return ticket;
}

void FakeVideoServiceClient::step(Ticket ticket, int index)
{
    if (m_running != ticket) {
        return;
    }
    // With the default three steps, progress is reported at 0, 0.1 and 0.2 after the first pass,
    // and the upload completes at step index 3, at 0.3.
    if (index < progressSteps.size()) {
        if (m_progress) {
            m_progress(progressSteps[index].first, progressSteps[index].second);
        }
        std::weak_ptr<int> alive = m_alive;
        Scheduler::shared().after(0.1, this, [this, alive, ticket, index] {
            if (!alive.expired()) {
                step(ticket, index + 1);
            }
        });
        return;
    }
    if (!hold) {
        finishHeld();
    }
}

void FakeVideoServiceClient::finishHeld()
{
    if (m_running == kNoTicket) {
        return;
    }
    m_running = kNoTicket;
    // The completion and running state are cleared before the call, so a completion that starts a
    // new upload does not have its new callbacks wiped out.
    Completion completion = std::move(m_completion);
    m_progress = {};
    if (completion) {
        completion(outcome);
    }
}

void FakeVideoServiceClient::cancel(Ticket ticket)
{
    // Every ticket passed in is logged, even one that is unknown or already finished. The
    // callbacks are dropped without being called.
    cancelled.append(ticket);
    if (m_running == ticket) {
        m_running = kNoTicket;
        m_progress = {};
        m_completion = {};
    }
}

} // namespace platform
