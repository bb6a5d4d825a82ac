// Caps the process's address space, while the object lives, at what it maps now plus a
// budget (the soft RLIMIT_AS; the old limit is put back afterwards). An input that makes
// a reader claim gigabytes then fails the test, as an allocation failure or a sanitizer's
// report of one, even where the pages claimed would never be touched.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace zmtest {

class AddressSpaceCeiling {
 public:
  explicit AddressSpaceCeiling(std::uint64_t budget) {
    if (::getrlimit(RLIMIT_AS, &old_) != 0) throw std::runtime_error("getrlimit failed");
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages == 0) throw std::runtime_error("cannot read /proc/self/statm");
    rlimit ceiling = old_;
    const std::uint64_t limit = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + budget;
    if (old_.rlim_max == RLIM_INFINITY || limit < old_.rlim_max) ceiling.rlim_cur = limit;
    if (::setrlimit(RLIMIT_AS, &ceiling) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~AddressSpaceCeiling() { ::setrlimit(RLIMIT_AS, &old_); }
  AddressSpaceCeiling(const AddressSpaceCeiling&) = delete;
  AddressSpaceCeiling& operator=(const AddressSpaceCeiling&) = delete;

 private:
  rlimit old_{};
};

}  // namespace zmtest
