#pragma once
// Process-wide allocator settings for a program that allocates and frees many series buffers of
// up to a few MiB (100,000 doubles is 800 KB).
//   int main() { velmar::support::tune_allocator(); ... }
namespace velmar::support {

// Serves large blocks from the heap instead of fresh mappings and keeps freed memory for reuse,
// so that a buffer freed by one evaluation step is reused by the next without new page faults.
void tune_allocator();

}  // namespace velmar::support
