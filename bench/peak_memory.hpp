#pragma once
// What the peak-memory benchmarks share: a measurement made in a fresh child process, whose peak
// resident set is reset before the part measured.
//   PeakMeasure m = measure_in_child([](PeakMeasure& m) { reset_peak(m); run(); m.ok = true; });
//   m.peak_kib;   // VmHWM after the run
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace velmar::bench {

struct PeakMeasure {
  double start_kib = -1;  // VmRSS after the reset
  double peak_kib = -1;   // VmHWM once the part measured is done
  double seconds = 0;
  bool ok = false;
};

// A field of /proc/self/status in KiB.
inline long status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Returns the heap's free pages to the system and resets the peak resident set to what is held now.
inline void reset_peak(PeakMeasure& m) {
  malloc_trim(0);
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  m.start_kib = static_cast<double>(status_kib("VmRSS"));
}

inline void read_peak(PeakMeasure& m) { m.peak_kib = static_cast<double>(status_kib("VmHWM")); }

// `part(m)` run in a fresh child process, its figures passed back through a pipe.
template <class Part>
PeakMeasure measure_in_child(Part part) {
  PeakMeasure m;
  int ends[2];
  if (pipe(ends) != 0) return m;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    PeakMeasure found;
    part(found);
    const ssize_t written = write(ends[1], &found, sizeof found);
    _exit(written == sizeof found ? 0 : 1);
  }
  close(ends[1]);
  if (child > 0 && read(ends[0], &m, sizeof m) != sizeof m) m = PeakMeasure{};
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return m;
}

}  // namespace velmar::bench
