/*
 * Builds and sends the registration of an uploaded video. fieldsFor() gathers device and app
 * values, signature() hashes them with the service name and salt, address() puts them in the query
 * of a path on the primary host, and send() posts the entry as the body and only logs the reply.
 */
#include "recording/youtuberegistration.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxurlutils.h"
#include "platform/foundation/log.h"
#include "platform/social/servicetransfers.h"
#include "platform/ui/device.h"

#include <memory>

namespace {
const QString kService = QStringLiteral("YouTube");
} // namespace

YouTubeRegistration::Fields YouTubeRegistration::fieldsFor(const QString& videoUrl)
{
    const KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    // Without a shared grid every value read from it comes out empty; addOns is never filled here
    // and stays empty.
    const QVariantMap generic = grid ? grid->genericPushParameters() : QVariantMap();
    Fields f;
    f.family = platform::Device::isTablet() ? QStringLiteral("iPad") : QStringLiteral("iPhone");
    f.appname = generic.value(QStringLiteral("appname")).toString();
    f.videoUrl = videoUrl;
    f.did = generic.value(QStringLiteral("did")).toString();
    f.lc = generic.value(QStringLiteral("lc")).toString();
    f.v = generic.value(QStringLiteral("v")).toString();
    f.model = generic.value(QStringLiteral("model")).toString();
    return f;
}

QString YouTubeRegistration::signature(const Fields& f)
{
    // The service name leads and the salt ends the hashed text, so for an iPhone the text begins
    // "YouTubeiPhone" followed by the app name.
    return KsxURLUtils::sha1StringWithString(kService + f.family + f.appname + f.videoUrl + f.did + f.lc +
                                             f.v + f.model + f.addOns + QLatin1String(kSalt));
}

QString YouTubeRegistration::address(const Fields& f, const QString& newsVideo)
{
    QVariantMap query{{QStringLiteral("videoUrl"), f.videoUrl},
                      {QStringLiteral("did"), f.did},
                      {QStringLiteral("lc"), f.lc},
                      {QStringLiteral("v"), f.v},
                      {QStringLiteral("model"), f.model},
                      {QStringLiteral("addOns"), f.addOns},
                      {QStringLiteral("sig"), signature(f)}};
    // A null string leaves the key out, while an empty but non-null string still sends "newsVideo"
    // with no value.
    if (!newsVideo.isNull()) {
        query.insert(QStringLiteral("newsVideo"), newsVideo);
    }
    // The path carries the service, the family and the app's URL scheme, in that order.
    const QString path = QStringLiteral("/rest/Chumline/v1/video/register-upload/%1/%2/%3/")
                             .arg(kService, f.family, KsxAppsGridItem::getAppURLScheme());
    return KsxURLUtils::urlStringWithParameters(
        QStringLiteral("http://") + KsxHttpProxyHelper::primaryHost() + path, query);
}

void YouTubeRegistration::send(const QString& videoUrl, const QString& newsVideo, const QString& entryXml)
{
    const auto request =
        KsxAsyncHttpRequest::create(address(fieldsFor(videoUrl), newsVideo), QStringLiteral("POST"));
    request->setIsContentTypeJSON(false);
    // Held until the answer: a show that ends right after the upload still sends it.
    auto transfer = std::make_shared<platform::ServiceTransfers::Token>();
    request->setCallback(
        // Nothing depends on the answer, and nothing the screen holds is touched: the log line is
        // written even when the screen closed meanwhile.
        [transfer](KsxAsyncHttpRequest& r) {
            (void)transfer;
            platform::logInfo(QStringLiteral("async GAE request returned %1 (url: %2 )")
                                  .arg(r.httpStatus())
                                  .arg(r.urlStr()));
        });
    (void)request->sendRequestWithBody(entryXml);
}
