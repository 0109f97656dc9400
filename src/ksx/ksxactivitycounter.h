#pragma once

#include <mutex>

// A count of running network transfers that shows the status bar's activity flag while it is
// above zero. The library and the program each keep one of their own.
class KsxActivityCounter
{
  public:
    void init();
    void on();
    void off();
    [[nodiscard]] int count() const;

  private:
    mutable std::mutex m_mutex;
    int m_count = 0;
};

// The class-method face of one counter: each class that derives from it (named as Tag) has a
// count of its own.
template <typename Tag> class KsxCountedIndicator
{
  public:
    static void init() { counter().init(); }
    static void on() { counter().on(); }
    static void off() { counter().off(); }
    [[nodiscard]] static int count() { return counter().count(); }

  private:
    static KsxActivityCounter& counter()
    {
        static KsxActivityCounter c;
        return c;
    }
};
