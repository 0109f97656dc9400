#pragma once

#include "platform/social/servicetransfers.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

// Plays the person at the system browser when the program opens the social network's login
// page: it reads the page, follows its "Log in" or "Cancel" link, and takes the redirect back to
// the program's loopback listener, as a browser would. Traced as "social-login" with "granted",
// "refused", "ignored", "no browser" or "failed: WHY".
class SocialLoginFollower
{
  public:
    // NoBrowser plays a desktop where no browser opens the page at all.
    enum class Answer { Grant, Refuse, Ignore, NoBrowser };

    // "grant", "refuse", "ignore" or "nobrowser"; nothing for anything else.
    [[nodiscard]] static std::optional<Answer> parseAnswer(const QString& text);
    void setAnswer(Answer answer) { m_answer = answer; }
    // Whether a browser opens the login page.
    [[nodiscard]] bool opensPage() const { return m_answer != Answer::NoBrowser; }

    // Whether `url` is the login page of the social network's host.
    [[nodiscard]] static bool isLoginPage(const QUrl& url);
    void follow(const QUrl& page);
    // A login being followed: the page, its link or the redirect is on its way. The driver's
    // clock waits for it as for any transfer with a service.
    [[nodiscard]] bool busy() const { return m_busy > 0; }

  private:
    void pageLoaded(QNetworkReply* reply, const QUrl& page);
    void linkAnswered(QNetworkReply* reply, const QString& which);
    void done(const QString& outcome);

    Answer m_answer = Answer::Grant;
    QNetworkAccessManager m_network;
    int m_busy = 0;
    std::optional<platform::ServiceTransfers::Token> m_transfer;
};
