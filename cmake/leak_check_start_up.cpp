// Built into every program made with AddressSanitizer. What the libraries
// allocate in their own constructors, while they load before this program's
// first constructor runs, they keep until exit by design (GLib's first quark
// table, given up when the table grows and never freed). The leak check
// runs with the fast unwinder, whose stacks end in the library's first frame
// (the libraries are built without frame pointers), so no suppression can
// name those allocations: they are marked as kept here as they are made.
// Everything allocated once this program's constructors run is checked.
#include <sanitizer/lsan_interface.h>

#include <cstddef>

// The runtime's hook interface (its header is not installed with every
// compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));

namespace {

bool libraries_loading = true;

void KeepWhileLibrariesLoad(const volatile void* block, std::size_t) {
    if (libraries_loading) __lsan_ignore_object(const_cast<const void*>(block));
}

void NoteFree(const volatile void*) {}

// The program's preinit entries run before any library's constructor.
void StartKeeping() {
    __sanitizer_install_malloc_and_free_hooks(KeepWhileLibrariesLoad, NoteFree);
}

__attribute__((constructor(101))) void StopKeeping() {
    libraries_loading = false;
}

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const tolvanix_start_keeping)() = StartKeeping;
