#pragma once

#include "promo/newslettercontroller.h"
#include "platform/ui/viewcontroller.h"

class QTextBrowser;
class QUrl;
namespace platform {
class ImageButton;
}

// Whoever shows the about screen closes it.
class KestrixAboutDelegate
{
  public:
    virtual ~KestrixAboutDelegate() = default;
    virtual void closeKestrixAbout() {}
};

// The about screen: the page from the bundle ("about.html"), a close button and up to three icons
// (the maker's social pages and the newsletter question), each shown only when the grid names
// its link. Links in the page open outside the program.
class KestrixAboutViewController : public platform::ViewController, public NewsletterHost
{
    Q_OBJECT

  public:
    // The maker's social page id that a social link's "%@" stands for.
    static constexpr const char* kFacebookPageId = "104915066221430";

    explicit KestrixAboutViewController(QObject* parent = nullptr);

    void setDelegate(KestrixAboutDelegate* delegate) { m_delegate = delegate; }
    void loadView() override;

    void touchFacebook();
    void touchTwitter();
    void touchNewsletter();
    void touchMovie();
    void closeView();
    void didCloseNewsletterSubscription() override {}

    [[nodiscard]] QTextBrowser* webView() const { return m_webView; }
    // A link with its "%@" filled by the argument; the link is never read as a format.
    [[nodiscard]] static QString fillLink(const QString& link, const QString& argument);
    // Where a link of the page leads: a path without a host is on the maker's host the program
    // was given.
    [[nodiscard]] static QUrl linkTarget(const QUrl& link);
    // A tapped link: the page stays, the link opens outside the program.
    void linkClicked(const QUrl& url);

  private:
    KestrixAboutDelegate* m_delegate = nullptr;
    QTextBrowser* m_webView = nullptr;
};
