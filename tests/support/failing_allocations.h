// Allocations that fail on purpose, as a full memory would: armed with n, the n-th allocation through
// operator new from then on (counting from 0) throws std::bad_alloc and every later one succeeds. The
// library sarvik_failing_allocations replaces the program's operator new, so only the tests of running out
// of memory link it.
#pragma once

namespace sarvik::test {

void fail_allocation(long n);
// Disarms; true when the armed allocation was reached, so it failed.
bool allocation_failed();

}  // namespace sarvik::test
