#pragma once

#include "stagegeometry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace assetgen {

// Writes the whole bundle (frame folders, TV clips, sounds, images, texts) into one folder.
// A stamp file remembers which generator made it for which devices: when both match, a run does
// nothing. Otherwise every file is produced again but only written when its bytes differ, so the
// files that did not change keep their times.
class BundleGenerator
{
  public:
    struct Options
    {
        QString outDir;
        std::vector<Device> devices;
        QString versionKey; // identifies the generator; a different key regenerates
        bool force = false;
        int threads = 0; // 0: one per core
    };

    struct Result
    {
        bool ok = true;
        bool upToDate = false;
        int written = 0;
        int unchanged = 0;
        int removed = 0;
        QString error;
    };

    static constexpr const char* kStampName = ".assetgen-stamp";

    [[nodiscard]] static Result run(const Options& options);

    static QString deviceName(Device device);
    // "tablet", "phone", "phone-retina" or "all"; nothing for anything else.
    static std::optional<std::vector<Device>> parseDevices(const QString& text);
    static QString aboutText();

  private:
    struct Job
    {
        QString path; // relative to the bundle folder
        std::function<QByteArray()> make;
    };
    static std::vector<Job> jobsFor(const std::vector<Device>& devices);
};

} // namespace assetgen
