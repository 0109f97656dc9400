// Leaks planted on purpose for the leak rule's own test (leakrule_test.cpp), in the sanitizer tree
// only: plantedleak ours | outside-start-up LIBRARY | handed-to-us LIBRARY | none

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

[[gnu::noinline]] void dropOurs()
{
    auto* block = new int[32];
    block[0] = 1;
    std::printf("planted %d\n", block[0]);
}

[[gnu::noinline]] void dropHandedToUs(void* library)
{
    using Make = void* (*)(size_t);
    auto make = reinterpret_cast<Make>(dlsym(library, "outside_make"));
    void* made = make ? make(64) : nullptr;
    std::printf("planted %s\n", made ? "made" : "nothing");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const bool needsLibrary =
        std::strcmp(argv[1], "outside-start-up") == 0 || std::strcmp(argv[1], "handed-to-us") == 0;
    void* library = nullptr;
    if (needsLibrary) {
        if (argc < 3 || !(library = dlopen(argv[2], RTLD_NOW))) {
            std::fprintf(stderr, "plantedleak: cannot load the library: %s\n", dlerror());
            return 2;
        }
    }
    // Dropped on a thread that then ends: no stale copy of the pointer stays on a stack the check
    // reads.
    if (std::strcmp(argv[1], "ours") == 0)
        std::thread(dropOurs).join();
    else if (std::strcmp(argv[1], "handed-to-us") == 0)
        std::thread(dropHandedToUs, library).join();
    else if (std::strcmp(argv[1], "outside-start-up") != 0 && std::strcmp(argv[1], "none") != 0)
        return 2;
    return 0;
}
