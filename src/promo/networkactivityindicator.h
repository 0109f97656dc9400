#pragma once

// The program's network activity flag, shared with the library's.
class NetworkActivityIndicator
{
  public:
    static void init();
    static void on();
    static void off();
};
