#pragma once

#include "platform/foundation/random.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The small class-wide helpers of the character stage: where its files are, what kind of device
// it runs on, and the shuffle its idle animations use.
class StageUtilities
{
  public:
    // The Documents folder, and the bundle, joined with `name`.
    [[nodiscard]] static QString documentsPath(const QString& name);
    [[nodiscard]] static QString bundlePath(const QString& name);
    // The UTF-8 text of the bundle's "AboutQuib.txt"; empty when unreadable.
    [[nodiscard]] static QString getAboutText();
    // The device model codes of the slow models.
    [[nodiscard]] static bool isDeviceSlow(int deviceModelCode);
    [[nodiscard]] static int getDeviceType();
    // 3 n exchanges of two randomly drawn positions.
    template <typename T> static void permutateArray(std::vector<T>& array);
};

template <typename T> void StageUtilities::permutateArray(std::vector<T>& array)
{
    const auto n = std::uint32_t(array.size());
    if (n == 0) {
        return;
    }
    for (std::uint32_t k = 0; k < 3 * n; ++k) {
        const auto a = platform::Random::shared().next32() % n;
        const auto b = platform::Random::shared().next32() % n;
        if (a != b) {
            std::swap(array[a], array[b]);
        }
    }
}
