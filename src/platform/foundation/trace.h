#pragma once

#include <QString>

#include <functional>

namespace platform {

// What a person would see and hear, as events: animations starting and finishing, sounds
// handed to the player, screens and alerts shown and closed. The program emits them always;
// they go nowhere unless a sink is installed (the stage driver writes them to trace.jsonl).
class Trace
{
  public:
    using Sink = std::function<void(const QString& kind, const QString& name)>;

    static void setSink(Sink sink);
    static void event(const QString& kind, const QString& name);
};

} // namespace platform
