#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace platform {

// The program-wide instance of T (the scheduler, the grid, the recording, the user defaults...).
// One rule for all: the slot never owns. Whoever installs an instance owns it and must outlive
// every user, which a ScopedShared guarantees by construction: the program and each test declare
// their scopes in dependency order, so teardown runs in the reverse order and nothing is cleared
// while something still holds it. The slot is atomic because some instances (the recording seam,
// the log, the user defaults) are read from worker threads.
//
// A service's accessor says in one line what it gives when nothing is installed:
//   get()                   nothing (a null pointer the caller checks);
//   required()              nothing, and asking is a fault (the scheduler);
//   orDefault<D>()          a D made on first use and destroyed at exit (a plain value such as
//                           the user defaults, whose destructor writes what is pending);
//   orKept<D>()             a D made on first use and kept to the very end, for objects that
//                           hold timers or network objects which must not be torn down after
//                           the services they use are gone.
// Tests never reset a service: they install a fresh one for their scope.
template <class T> class SharedInstance
{
  public:
    [[nodiscard]] static T* get() noexcept { return slot().load(std::memory_order_acquire); }
    [[nodiscard]] static T& required() noexcept
    {
        T* installed = get();
        Q_ASSERT(installed);
        return *installed;
    }
    template <class Default = T> [[nodiscard]] static T& orDefault()
    {
        if (T* installed = get()) {
            return *installed;
        }
        static Default fallback;
        return fallback;
    }
    template <class Default = T> [[nodiscard]] static T& orKept()
    {
        return orKept([] { return new Default; });
    }
    // The same, for a default that is made otherwise (loaded from a file); `make` returns a new T.
    template <class Make> [[nodiscard]] static T& orKept(Make make)
    {
        if (T* installed = get()) {
            return *installed;
        }
        static T* const fallback = make();
        return *fallback;
    }
    // Prefer ScopedShared; a raw install is for objects whose lifetime is already tied to the
    // program's (one kept to the end).
    static T* exchange(T* instance) noexcept { return slot().exchange(instance, std::memory_order_acq_rel); }

  private:
    static std::atomic<T*>& slot() noexcept
    {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
};

// Owns an instance and installs it as T's shared one for as long as it lives; puts back whatever
// was installed before when it goes. Scopes of one T must end in the reverse order of their
// start (as locals and members do).
//
//     platform::ScopedShared<Scheduler> scheduler(std::make_unique<VirtualScheduler>(clock));
//     platform::ScopedShared<UserDefaults> defaults;   // a fresh one, for a test
template <class T> class ScopedShared
{
  public:
    ScopedShared() : ScopedShared(std::make_unique<T>()) {}
    explicit ScopedShared(std::unique_ptr<T> instance)
        : m_instance(std::move(instance)), m_previous(SharedInstance<T>::exchange(m_instance.get()))
    {
    }
    // Installs an instance owned elsewhere (a stack object declared just before the scope).
    explicit ScopedShared(T& instance) : m_previous(SharedInstance<T>::exchange(&instance)) {}
    ~ScopedShared() { SharedInstance<T>::exchange(m_previous); }

    ScopedShared(const ScopedShared&) = delete;
    ScopedShared& operator=(const ScopedShared&) = delete;

    [[nodiscard]] T& operator*() const noexcept { return *SharedInstance<T>::get(); }
    [[nodiscard]] T* operator->() const noexcept { return SharedInstance<T>::get(); }

  private:
    std::unique_ptr<T> m_instance;
    T* m_previous;
};

} // namespace platform
