#pragma once

// The status bar's network activity flag, counted so that overlapping transfers keep it on.
// Main thread in this program; the count is guarded anyway.
class KsxNetworkActivityIndicator
{
  public:
    static void init();
    static void on();
    static void off();
    [[nodiscard]] static int count();
};
