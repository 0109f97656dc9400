#pragma once

// The status bar's network activity flag, counted so that overlapping transfers keep it on.
class KsxNetworkActivityIndicator
{
  public:
    static void init();
    static void on();
    static void off();
};
