/*
 * Resolves the program's folders. Each accessor fills its slot in one process-wide Folders record
 * on first use, from the home given to setHome or else from Qt's standard locations, creates that
 * folder, and returns it. setHome and setBundle overwrite the slots directly, and the *Path
 * helpers join a file name onto a resolved folder. forDisplay and withFolderOf turn paths into
 * text for messages, and homeChanges exposes an atomic count of setHome calls.
 */
#include "platform/foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace platform {

namespace {
struct Folders
{
    QString documents;
    QString caches;
    QString preferences;
    QString temporary;
    QString bundle;
    QString videos;
};

// The one record every accessor reads and fills. As a function-local static, it is built on the
// first call.
Folders& folders()
{
    static Folders f;
    return f;
}

std::atomic<unsigned>& homeChangeCount()
{
    static std::atomic<unsigned> count{0};
    return count;
}

// Creates the folder along with any missing parents. An empty dir is returned as it is, without
// touching the disk.
QString ensure(const QString& dir)
{
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    return dir;
}

// An empty name yields the folder itself: join("/h/Caches", "") is "/h/Caches", and
// join("/h/Caches", "a.png") is "/h/Caches/a.png".
QString join(const QString& dir, const QString& name)
{
    return name.isEmpty() ? dir : QDir(dir).filePath(name);
}
} // namespace

unsigned Paths::homeChanges()
{
    return homeChangeCount().load(std::memory_order_acquire);
}

void Paths::setHome(const QString& dir)
{
    // Counted on every call, an empty dir included, so a holder of a file under the old home
    // always sees a new number.
    homeChangeCount().fetch_add(1, std::memory_order_acq_rel);
    Folders& f = folders();
    if (dir.isEmpty()) {
        // Clearing every slot but the bundle sends each accessor back to its standard-location
        // default on its next call. The bundle is not part of the home.
        f = Folders{{}, {}, {}, {}, f.bundle, {}};
        return;
    }
    // Made absolute now, so a relative dir keeps naming the folder under the working directory of
    // this moment.
    const QString root = QDir(dir).absolutePath();
    f.documents = root + "/Documents";
    f.caches = root + "/Caches";
    f.preferences = root + "/Preferences";
    f.temporary = root + "/tmp";
    f.videos = root + "/Videos";
}

void Paths::setBundle(const QString& dir)
{
    folders().bundle = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString Paths::documents()
{
    Folders& f = folders();
    // Filled once and then cached until the next setHome.
    if (f.documents.isEmpty()) {
        f.documents = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Documents";
    }
    return ensure(f.documents);
}

QString Paths::caches()
{
    Folders& f = folders();
    if (f.caches.isEmpty()) {
        f.caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    return ensure(f.caches);
}

QString Paths::preferences()
{
    Folders& f = folders();
    if (f.preferences.isEmpty()) {
        f.preferences = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    }
    return ensure(f.preferences);
}

QString Paths::temporary()
{
    Folders& f = folders();
    if (f.temporary.isEmpty()) {
        f.temporary = QDir::tempPath();
    }
    return ensure(f.temporary);
}

QString Paths::videos()
{
    Folders& f = folders();
    if (f.videos.isEmpty()) {
        f.videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    }
    return ensure(f.videos);
}

QString Paths::bundle()
{
    Folders& f = folders();
    if (f.bundle.isEmpty()) {
        // Not passed through ensure: the bundle is only read, never created.
        f.bundle = defaultBundle();
    }
    return f.bundle;
}

QString Paths::forDisplay(const QString& path)
{
    QString shown = QDir::cleanPath(path);
    const QString home = QDir::homePath();
    // A home of "/" is skipped, since it would turn every path into "~…". The trailing-slash test
    // keeps home "/home/a" from matching "/home/ab/x", while "/home/a/Videos" becomes "~/Videos".
    if (home.size() > 1 && (shown == home || shown.startsWith(home + QLatin1Char('/')))) {
        shown = QLatin1Char('~') + shown.mid(home.size());
    }
    shown = QDir::toNativeSeparators(shown);
    // A zero-width space (U+200B) after each separator gives the text layout a break point without
    // showing anything.
    return shown.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
}

QString Paths::withFolderOf(const QString& message, const QString& file)
{
    // An empty or relative file gives no folder to show, so the message stays alone.
    if (file.isEmpty() || !QFileInfo(file).isAbsolute()) {
        return message;
    }
    return message + QLatin1Char('\n') + forDisplay(QFileInfo(file).absolutePath());
}

QString Paths::defaultBundle()
{
    // Beside the binary in the build tree; under share/ once installed.
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString beside = bin.filePath("bundle");
    const QString installed =
        QDir::cleanPath(bin.filePath("../share/" + QCoreApplication::applicationName() + "/bundle"));
    // The installed folder is chosen only when the one beside the binary is missing and it exists.
    // Otherwise, even when neither exists, the path beside the binary is returned.
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir()) {
        return installed;
    }
    return beside;
}

QString Paths::documentsPath(const QString& name)
{
    return join(documents(), name);
}

QString Paths::cachesPath(const QString& name)
{
    return join(caches(), name);
}

QString Paths::temporaryPath(const QString& name)
{
    return join(temporary(), name);
}

QString Paths::bundlePath(const QString& name)
{
    return join(bundle(), name);
}

} // namespace platform

namespace platform {

QString Paths::preferencesPath()
{
    // The user-defaults file is always "defaults.plist" inside the preferences folder.
    return join(preferences(), "defaults.plist");
}

} // namespace platform
