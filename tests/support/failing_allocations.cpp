#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts down allocations while armed; the one that reaches zero fails.
std::atomic<long> g_allocations_left{-1};

void* allocate(std::size_t size) {
    if (g_allocations_left.load() >= 0 && g_allocations_left.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

namespace sarvik::test {

void fail_allocation(long n) {
    g_allocations_left = n;
}

bool allocation_failed() {
    return g_allocations_left.exchange(-1) < 0;
}

}  // namespace sarvik::test

// What a failure made inside a library leaves behind is the library's, not this program's, to free: Qt is
// not written to be left by an exception, and the PDF library's document and libpng's decoder stay behind
// when one passes through the report's layer. The leak check skips those libraries (matched by name, as
// its quick stacks end in them).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6\nleak:libhpdf\nleak:libpng16\n";
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The forms that return null rather than throw, which Qt uses, fail the same way and must free alike.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
