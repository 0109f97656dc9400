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

    // The default bundle: "bundle" beside the running binary, or, for an installed program,
    // share/<program>/bundle under its prefix.
    [[nodiscard]] static QString defaultBundle();
};

} // namespace platform
