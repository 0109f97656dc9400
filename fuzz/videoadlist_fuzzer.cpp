// The TV's video-ad list as the controller takes it from the maker's server: the reply's JSON,
// then each entry's archive address turned into the folder name the clip is kept under. Whatever
// the list holds, every clip it yields has a plain folder name that cannot leave the clip folder.
#include "fuzzsupport.h"

#include "ads/ksxvideoadcontroller.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

bool isPlainName(const QString& id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(id).hasMatch();
}

void mustBePlain(const QString& id, const QString& url)
{
    if (!id.isNull() && !isPlainName(id)) {
        std::fprintf(stderr, "folder name \"%s\" from \"%s\"\n", qPrintable(id), qPrintable(url));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The bytes as an archive address on their own, then as a whole list reply.
    const QString asUrl = QString::fromUtf8(bytes);
    mustBePlain(KsxVideoAd::adIdFromUrl(asUrl), asUrl);

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    const auto ads = KsxVideoAdController::parseVideoAds(doc.object());
    if (!ads)
        return 0;
    for (const auto& ad : *ads) {
        if (!ad || ad->adId().isEmpty()) {
            std::fprintf(stderr, "a listed clip without a folder name\n");
            std::abort();
        }
        mustBePlain(ad->adId(), ad->adAssetsUrl());
    }
    return 0;
}
