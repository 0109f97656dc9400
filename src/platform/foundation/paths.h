#pragma once

#include <QString>

namespace platform {

// Where the program keeps its files. `--home DIR` roots Documents, Caches, Preferences and a
// temporary folder under one directory (tests always use a fresh one); without it Documents
// follow the XDG data folder, Caches the XDG cache folder and the preferences (the
// user-defaults file) the XDG config folder. The bundle is the generated resource folder.
class Paths
{
  public:
    static void setHome(const QString& dir);
    // How many times the home was set; a file kept open (the log) reopens when it moves on.
    // Safe from any thread.
    [[nodiscard]] static unsigned homeChanges();
    static void setBundle(const QString& dir);

    [[nodiscard]] static QString documents();
    [[nodiscard]] static QString caches();
    [[nodiscard]] static QString preferences();
    [[nodiscard]] static QString temporary();
    [[nodiscard]] static QString bundle();
    // The user's videos folder: the XDG videos directory, or "Videos" under the home given.
    [[nodiscard]] static QString videos();

    [[nodiscard]] static QString documentsPath(const QString& name);
    [[nodiscard]] static QString cachesPath(const QString& name);
    [[nodiscard]] static QString temporaryPath(const QString& name);
    [[nodiscard]] static QString bundlePath(const QString& name);
    // The user-defaults file.
    [[nodiscard]] static QString preferencesPath();

    // A folder as a person reads it in a message: the user's home as "~", and a place to break
    // the line after each separator, so that a long path wraps instead of running out of its
    // frame.
    [[nodiscard]] static QString forDisplay(const QString& path);
    // A message that something was saved, followed by the folder of `file` on a line of its own:
    // "saved" alone leaves a desktop user looking for the file. The message alone for no file.
    [[nodiscard]] static QString withFolderOf(const QString& message, const QString& file);

    // The default bundle: "bundle" beside the running binary, or, for an installed program,
    // share/<program>/bundle under its prefix.
    [[nodiscard]] static QString defaultBundle();
};

} // namespace platform
