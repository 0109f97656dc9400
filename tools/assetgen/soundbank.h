#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace assetgen {

// The stage's sounds, synthesised: 22050 Hz mono 16-bit. Each fits inside the animation that
// plays it; "horn" and "quib_squirt_loop" carry a steady, seamlessly repeating stretch in the
// sample ranges the player loops while the user holds the button.
class SoundBank
{
  public:
    static constexpr int kRate = 22050;
    static constexpr int kHornLoopStart = 38906;
    static constexpr int kHornLoopEnd = 64193;
    static constexpr int kSquirtLoopStart = 28665;
    static constexpr int kSquirtLoopEnd = 42895;

    static QStringList names();
    // The samples of a named sound; empty for a name the bank does not know.
    static std::vector<std::int16_t> make(const QString& name);
};

} // namespace assetgen
