#pragma once

// The program's own counted network activity flag, kept apart from the library's count.
class NetworkActivityIndicator
{
  public:
    static void init();
    static void on();
    static void off();
    [[nodiscard]] static int count();
};
