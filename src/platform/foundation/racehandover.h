#pragma once

// ThreadSanitizer sees the order that a lock or an atomic of our own code puts between two
// threads, but not one made inside a library it does not instrument: Qt's event queue, its thread
// pool's queue, its blocking calls. Where our code hands work or data to another thread through
// such a library, the side that hands over calls release() once everything it hands over is
// written, and the side that takes it calls acquire() on the same address before it reads any of
// it; the race check then sees the hand-over, and still every access that is not so ordered.
//
// Without ThreadSanitizer both compile to nothing.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELLUMCAST_RACE_HANDOVER 1
#endif
#endif
#if !defined(VELLUMCAST_RACE_HANDOVER) && defined(__SANITIZE_THREAD__)
#define VELLUMCAST_RACE_HANDOVER 1
#endif

#include <utility>

#if defined(VELLUMCAST_RACE_HANDOVER)
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#endif

namespace platform {

class RaceHandover
{
  public:
    // Everything this thread wrote so far is handed over with `at`.
    static void release([[maybe_unused]] const void* at)
    {
#if defined(VELLUMCAST_RACE_HANDOVER)
        __tsan_release(const_cast<void*>(at));
#endif
    }
    // What was handed over with `at` is this thread's to read from here on.
    static void acquire([[maybe_unused]] const void* at)
    {
#if defined(VELLUMCAST_RACE_HANDOVER)
        __tsan_acquire(const_cast<void*>(at));
#endif
    }
};

// A call queued to another thread with QMetaObject::invokeMethod, which moves it into an object of
// Qt's before handing it over: every copy is handed over once made, and the call takes its copy
// over before it reads any of it, or before it is destroyed unrun (a call queued to an object that
// is gone).
template <class Fn> class HandedCall
{
  public:
    explicit HandedCall(Fn fn) : m_fn(std::move(fn)) { RaceHandover::release(this); }
    HandedCall(const HandedCall& other) : m_fn(other.m_fn) { RaceHandover::release(this); }
    HandedCall(HandedCall&& other) : m_fn(std::move(other.m_fn)) { RaceHandover::release(this); }
    HandedCall& operator=(const HandedCall&) = delete;
    HandedCall& operator=(HandedCall&&) = delete;
    ~HandedCall() { RaceHandover::acquire(this); }

    decltype(auto) operator()()
    {
        RaceHandover::acquire(this);
        return m_fn();
    }

  private:
    Fn m_fn;
};

} // namespace platform
