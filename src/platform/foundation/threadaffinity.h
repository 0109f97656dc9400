#pragma once

#include <QtGlobal>

#include <atomic>

namespace platform {

// Says in code which thread may use an object, and checks it where checks are on (debug and
// sanitizer builds): a call from any other thread stops the program at once, naming the
// function, instead of racing quietly. Release builds check nothing.
//
//   ONLY_MAIN_THREAD();              first line of a function of a main-thread class
//   ONLY_THREAD_OF(m_affinity);      the same for an object bound to the thread that made it
class ThreadAffinity
{
  public:
#if !defined(QT_NO_DEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr bool kChecked = true;
#else
    static constexpr bool kChecked = false;
#endif
#else
    static constexpr bool kChecked = false;
#endif

    // Bound to the thread that makes it.
    ThreadAffinity();

    [[nodiscard]] bool isCurrent() const;
    // Hands the object to the calling thread (an object made by one thread and used by another
    // from then on).
    void bindToCurrentThread();

    void check(const char* function) const
    {
        if constexpr (kChecked) {
            if (!isCurrent()) {
                fail(function, "the thread that owns the object");
            }
        }
    }
    static void checkMainThread(const char* function)
    {
        if constexpr (kChecked) {
            if (!isMainThread()) {
                fail(function, "the main thread");
            }
        }
    }

  private:
    [[nodiscard]] static bool isMainThread();
    [[noreturn]] static void fail(const char* function, const char* owner);

    std::atomic<const void*> m_thread;
};

} // namespace platform

#define ONLY_MAIN_THREAD() ::platform::ThreadAffinity::checkMainThread(Q_FUNC_INFO)
#define ONLY_THREAD_OF(affinity) (affinity).check(Q_FUNC_INFO)
