#pragma once
// Process-wide allocator settings for a program that allocates and frees many series buffers of
// up to a few MiB (100,000 doubles is 800 KB), and huge pages for a large buffer about to be filled.
//   int main() { velmar::support::tune_allocator(); ... }
//   advise_huge_pages(text.data(), text.capacity());   // before the first byte is written
#include <cstddef>

namespace velmar::support {

// Serves large blocks from the heap instead of fresh mappings and keeps freed memory for reuse,
// so that a buffer freed by one evaluation step is reused by the next without new page faults.
void tune_allocator();

// Asks the system to back the whole 2 MiB pages within [data, data + size) with huge pages where
// it has them, so that filling a fresh buffer of a few MiB takes a few page faults instead of one
// for every 4 KiB. Only an advice: pages already there stay, and without huge pages nothing changes.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace velmar::support
