#pragma once

#include "platform/social/videoserviceclient.h"

#include <QList>
#include <QPair>

#include <memory>

namespace platform {

// A video-service client for tests. It keeps what it was given and plays a scripted upload
// through the scheduler: the progress steps, each a scheduler tick apart, then the outcome. An
// upload told to hold stays at its last step until finishHeld().
class FakeVideoServiceClient : public VideoServiceClient
{
  public:
    ~FakeVideoServiceClient() override;

    void setUserCredentials(const QString& user, const QString& password) override;
    void setDeveloperKey(const QString& key) override { developerKey = key; }
    void setServiceShouldFollowNextLinks(bool follow) override { followNextLinks = follow; }
    void setIsServiceRetryEnabled(bool retry) override { retryEnabled = retry; }
    [[nodiscard]] QUrl uploadUrlForUser(const QString& user) const override;
    [[nodiscard]] Ticket insertEntry(const VideoUploadEntry& entry, const QUrl& uploadUrl, Progress progress,
                                     Completion completion) override;
    void cancel(Ticket ticket) override;

    // The script of the next uploads.
    QList<QPair<qint64, qint64>> progressSteps{{0, 100}, {50, 100}, {100, 100}};
    VideoUploadResult outcome;
    bool hold = false;
    // Ends the held upload with the scripted outcome.
    void finishHeld();

    // What the client was given.
    QString user;
    QString password;
    QString developerKey;
    bool followNextLinks = false;
    bool retryEnabled = false;
    QList<VideoUploadEntry> entries;
    QList<QUrl> uploadUrls;
    QList<Ticket> cancelled;
    [[nodiscard]] bool isRunning(Ticket ticket) const { return m_running == ticket && ticket != kNoTicket; }

  private:
    void step(Ticket ticket, int index);

    Ticket m_next = 1;
    Ticket m_running = kNoTicket;
    Progress m_progress;
    Completion m_completion;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace platform
