#pragma once

#include <atomic>
#include <memory>

namespace platform {

// The program-wide instance of T (the scheduler, the grid, the recording...). One rule for all:
// the slot never owns. Whoever installs an instance owns it and must outlive every user, which a
// ScopedShared guarantees by construction: the program and each test declare their scopes in
// dependency order, so teardown runs in the reverse order and nothing is cleared while something
// still holds it. The slot is atomic because some instances (the recording seam) are read from
// the audio threads.
template <class T>
class SharedInstance
{
  public:
    [[nodiscard]] static T* get() noexcept { return slot().load(std::memory_order_acquire); }
    // Prefer ScopedShared; a raw install is for objects whose lifetime is already tied to the
    // program's (a static default).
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
template <class T>
class ScopedShared
{
  public:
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
