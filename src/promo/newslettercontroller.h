#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

// A screen that can ask the newsletter question; it hears when the question's flow has ended.
class NewsletterHost
{
  public:
    virtual ~NewsletterHost() = default;
    virtual void didCloseNewsletterSubscription() {}
};

// Hears that a subscription mail went out.
class NewsletterDelegate
{
  public:
    virtual ~NewsletterDelegate() = default;
    virtual void newsletterSubscriptionMailSent() {}
};

// Asks whether the user wants the maker's newsletter and, on "YES", writes the subscription mail
// (with a token made from the device) to the address the grid names. "letter.txt" (Documents)
// remembers how often and when it asked, so the stage asks at most twice, the second time no
// earlier than two days after the first, and never again once a mail went out.
class NewsletterController
{
  public:
    static constexpr int kQuestionTag = 766;
    static constexpr int kResultTag = 888;
    static constexpr double kAskAgainAfter = 172800; // two days

    NewsletterController() = default;
    ~NewsletterController();
    NewsletterController(const NewsletterController&) = delete;
    NewsletterController& operator=(const NewsletterController&) = delete;

    static NewsletterController& sharedNewsletter();

    // True when the question is not due (asking nothing); otherwise asks it over the host.
    bool checkIfUserHasSubscribedToNewsletter(NewsletterHost* host);
    [[nodiscard]] bool hasUserSubscribedToNewsletter();
    // A negative count marks the about screen: the question comes whatever "letter.txt" says.
    void showNewsletterSubscribeDialog(NewsletterHost* host, int askCount);
    void userWasAskedToSubscribeToNewsletter(bool subscribed, const QString& code);
    [[nodiscard]] static QString getNewCode();
    void forceGridUpdateWithCode(const QString& code);

    [[nodiscard]] bool didShowNewsletterAlert() const { return m_didShowNewsletterAlert; }
    [[nodiscard]] int lastAskCount() const { return m_lastAskCount; }
    [[nodiscard]] QString eventAppendAskCount() const { return m_eventAppendAskCount; }
    [[nodiscard]] QString pendingCode() const { return m_pendingCode; }
    void setDelegate(NewsletterDelegate* delegate) { m_delegate = delegate; }

    [[nodiscard]] static QString letterFilePath();
    // "letter.txt" as a dictionary, or nothing when it is missing or unreadable.
    [[nodiscard]] static std::optional<QVariantMap> readLetter();

  private:
    void answer(int buttonIndex);
    void showNewsleterRegisterEmailView();
    void showResult(const QString& title, const QString& message);
    void sendMailDismissMailDialog();
    void closeNewsletterSubscription();

    NewsletterHost* m_viewCont = nullptr;
    NewsletterDelegate* m_delegate = nullptr;
    QString m_pendingCode;
    QString m_eventAppendAskCount;
    int m_lastAskCount = 0;
    bool m_didShowNewsletterAlert = false;
    bool m_didSendNewsletterMail = false;
};
