// The share screen's local targets: the photo album and e-mail.
#include "recording/sharemainview.h"

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/result.h"
#include "platform/foundation/scheduler.h"
#include "platform/media/photoalbum.h"
#include "platform/ui/alertview.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {
constexpr double kMailPresentationDelay = 0.3;
constexpr double kMailDismissalDelay = 0.5;
const QString kBaseName = QStringLiteral("Vellumcast");

// Opens the file and reads all of it. A failed open or a read error becomes a failure carrying the
// device's error text. An empty file succeeds with an empty array.
platform::Result<QByteArray> readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return platform::failure(f.errorString());
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        return platform::failure(f.errorString());
    }
    return data;
}

// Gives the apps grid's HTML promotion, or an empty string when there is no shared grid, so the
// mail bodies that append it still build.
QString promo()
{
    const KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    return grid ? grid->promoHTML() : QString();
}
} // namespace

void ShareMainView::saveToPhotos()
{
    // The album reports back later. The guarded pointer turns into null if the view is destroyed
    // in the meantime, and then the callback does nothing.
    QPointer<ShareMainView> self(this);
    auto done = [self](const platform::Result<QString>& saved) {
        if (!self) {
            return;
        }
        if (saved) {
            self->doneSavingToPhotos(*saved);
        } else {
            self->errorSavingToPhotos(saved.errorMessage());
        }
    };
    platform::PhotoAlbum& album = platform::PhotoAlbum::shared();
    if (isShareImageMode()) {
        // An unreadable or undecodable file gives a null image. That is reported at once and
        // nothing reaches the album.
        const QImage image(m_imagePath);
        if (image.isNull()) {
            errorSavingToPhotos(QStringLiteral("Cannot read converted photo!"));
            return;
        }
        album.saveImage(image, done);
        return;
    }
    // A video the album rejects fails before any save is attempted. Both early failures use the
    // same alert as a failed save.
    if (!album.isVideoCompatible(m_videoPath)) {
        errorSavingToPhotos(QStringLiteral("Converted video is not compatible with photos album!"));
        return;
    }
    album.saveVideo(m_videoPath, done);
}

void ShareMainView::errorSavingToPhotos(const QString& message)
{
    showAlert(kAlertPhotosFailed, QStringLiteral("Cannot save to Photos."), message, QStringLiteral("OK"));
}

// The saved item's identifier goes to Paths::withFolderOf together with the message.
// librarySaveSuccess runs as the continuation once the message has been handled.
void ShareMainView::doneSavingToPhotos(const QString& saved)
{
    logSharedEvent(QStringLiteral("library"));
    showShareMessage(platform::Paths::withFolderOf(isShareImageMode()
                                                       ? QStringLiteral("Your image was saved to Photos.")
                                                       : QStringLiteral("Your video was saved to Photos."),
                                                   saved),
                     &ShareMainView::librarySaveSuccess);
}

void ShareMainView::librarySaveSuccess()
{
    hideSavingToPhotos();
    // A user who has not rated the app gets the rating prompt instead, and the share screen stays
    // open.
    if (hasUserRatedApplication()) {
        closeShareMainViewWithActionSheetBackOn();
    } else {
        showUserApplicationRateDialog();
    }
}

// If the image or video cannot be read, the mail is still composed, with its subject but with no
// body and no attachment.
void ShareMainView::showSendMailWithAttachment()
{
    if (!platform::MailComposer::shared().canSendMail()) {
        showAlert(kAlertMailNotConfigured, QStringLiteral("Error"),
                  QStringLiteral("Cannot send email, your email client is not configured."),
                  QStringLiteral("OK"));
        return;
    }
    platform::MailMessage mail;
    mail.bodyIsHTML = true;
    if (isShareImageMode()) {
        mail.subject = kBaseName + QStringLiteral(" postcard");
        if (const auto data = readWhole(m_imagePath)) {
            mail.body = promo();
            mail.attachments.append(
                {*data, QStringLiteral("image/jpeg"), kBaseName + QStringLiteral(".jpg")});
        }
    } else {
        mail.subject = kBaseName + QStringLiteral(" video");
        if (const auto data = readWhole(m_videoPath)) {
            // Only a suffix of exactly "mp4" is sent as MP4. Any other suffix is labelled and
            // named as AVI.
            const bool mp4 = QFileInfo(m_videoPath).suffix() == QLatin1String("mp4");
            // The size is whole kilobytes by integer division: 1,536,000 bytes shows as 1500 kB.
            mail.body = QStringLiteral("<p>Video size: %1 kB</p>").arg(data->size() / 1024) + promo();
            mail.attachments.append({*data,
                                     mp4 ? QStringLiteral("video/mp4") : QStringLiteral("video/x-msvideo"),
                                     kBaseName + (mp4 ? QStringLiteral(".mp4") : QStringLiteral(".avi"))});
        }
    }
    // The delayed call reads m_pendingMail when it fires, not when it is scheduled. A second call
    // inside the delay replaces the message both calls present.
    m_pendingMail = mail;
    platform::Scheduler::shared().after(
        kMailPresentationDelay, this, [this] { presentMail(m_pendingMail); },
        QStringLiteral("showMailFormWithAttachment"));
}

void ShareMainView::showSendMail()
{
    if (!platform::MailComposer::shared().canSendMail()) {
        // Without an identifier: the result view the user came from stays.
        (new platform::AlertView(QStringLiteral("Error"),
                                 QStringLiteral("Cannot send email, your email client is not configured."),
                                 QStringLiteral("OK")))
            ->show();
        return;
    }
    const bool youtube = isYouTubeShare();
    // The address is escaped once and then used both as the href and as the visible text.
    const QString link = (youtube ? m_youtubeVideoUrl : m_facebookVideoUrl).toHtmlEscaped();
    platform::MailMessage mail;
    // Uses the title typed for the video service, or the base name for the other share type.
    mail.subject = youtube ? m_ytTitle : kBaseName;
    mail.bodyIsHTML = true;
    mail.body = QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(link) + promo();
    presentMail(mail);
}

void ShareMainView::presentMail(const platform::MailMessage& message)
{
    // Guards the composer's callback in the same way: results that arrive after the view is gone
    // are dropped.
    QPointer<ShareMainView> self(this);
    platform::MailComposer::shared().compose(
        message, [self](platform::MailComposeResult result, const QString& error) {
            if (self) {
                self->mailComposeController(result, error);
            }
        });
}

void ShareMainView::mailComposeController(platform::MailComposeResult result, const QString& detail)
{
    using platform::MailComposeResult;
    auto& scheduler = platform::Scheduler::shared();
    switch (result) {
    // A cancel is handled only after the dismissal delay, and no message is shown.
    case MailComposeResult::Cancelled:
        scheduler.after(
            kMailDismissalDelay, this, [this] { sendMailDismissMailDialog(); },
            QStringLiteral("sendMailDismissMailDialog"));
        return;
    case MailComposeResult::Saved:
        // The composer's detail goes to Paths::withFolderOf together with the drafts notice. Only
        // a sent mail is logged as a share.
        showShareMessage(
            platform::Paths::withFolderOf(QStringLiteral("Mail was saved to drafts folder."), detail),
            &ShareMainView::mailComposeSentOrSaved);
        break;
    case MailComposeResult::Sent:
        logSharedEvent(QStringLiteral("email"));
        showShareMessage(QStringLiteral("Mail was sent."), &ShareMainView::mailComposeSentOrSaved);
        break;
    case MailComposeResult::Failed:
        showAlert(kAlertMailFailed, QStringLiteral("Error"),
                  QStringLiteral("Mail was not sent. Error:") + QLatin1Char(' ') + detail,
                  QStringLiteral("OK"));
        break;
    }
    // The desktop's composer has no window of its own to dismiss afterwards.
}

void ShareMainView::sendMailDismissMailDialog()
{
    // Only the two e-mail share types close the screen here. For any other type, cancelling leaves
    // the user where they were.
    if (m_shareType == ShareTypeEmailVideo || m_shareType == ShareTypeEmailImage) {
        closeShareMainViewWithActionSheetBackOn();
    }
}

void ShareMainView::mailComposeSentOrSaved()
{
    // The rating prompt takes precedence over closing the screen, whatever the share type.
    if (!hasUserRatedApplication()) {
        showUserApplicationRateDialog();
    } else if (m_shareType == ShareTypeEmailVideo || m_shareType == ShareTypeEmailImage) {
        closeShareMainViewWithActionSheetBackOn();
    }
}
