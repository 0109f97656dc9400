// Linked into the test programs of the ThreadSanitizer tree only (scripts/tsan).
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child borrows the parent's
// memory until it calls execve. clang 16's ThreadSanitizer intercepts clone as if every clone were
// a fork: the child resets the runtime's state of the calling thread, in memory it shares with the
// parent, and the parent then dies on the runtime's own check ("CHECK failed ... thr->slot") the
// moment the clone returns. Every test that starts the stand-in server, a sound server or any other
// program died there.
//
// This definition takes the place of the runtime's (a weak alias of its interceptor): a clone that
// shares the memory goes straight to the C library, as it did before the runtime intercepted it;
// the child runs only Qt's code and a test's few calls before execve (childprocess.h). Any other
// clone, a real copy of the process, still goes through the interceptor, which prepares the copy.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" {

// The runtime's interceptor under the names its versions gave it; null where it has neither.
int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) __attribute__((weak));
int ___interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) __attribute__((weak));

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    // The optional arguments, as the C library reads them (whether the flags ask for them or not).
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);

    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    Clone target = nullptr;
    if ((flags & CLONE_VM) == 0) {
        target = __interceptor_clone ? __interceptor_clone : ___interceptor_clone;
    }
    if (target == nullptr) {
        static const Clone libc = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        target = libc;
    }
    return target(fn, stack, flags, arg, parentTid, tls, childTid);
}

} // extern "C"
