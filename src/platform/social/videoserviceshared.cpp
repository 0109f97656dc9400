#include "platform/foundation/sharedinstance.h"
#include "platform/social/desktopvideoserviceclient.h"

#include <QMimeDatabase>

namespace platform {

VideoServiceClient& VideoServiceClient::shared()
{
    // Made on first use, inside the running application, and kept to the end: its connections
    // must not be torn down after the application object is gone.
    return SharedInstance<VideoServiceClient>::orKept<DesktopVideoServiceClient>();
}

QString VideoServiceClient::mimeTypeForFileName(const QString& fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || !type.name().startsWith(QLatin1String("video/"))) {
        return QStringLiteral("video/mp4");
    }
    return type.name();
}

} // namespace platform
