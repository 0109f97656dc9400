#include "recording/sharemainview.h"

#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"

#include <QFile>

void ShareMainView::logoutFromAllSites()
{
    QFile::remove(platform::Paths::documentsPath(QStringLiteral("kCredentialsFilename")));
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(QStringLiteral("facebook-accessToken"));
    defaults.removeObject(QStringLiteral("facebook-expirationDate"));
    defaults.synchronize();
}
