// Runs a shell command and returns what it printed (standard output and error).
#pragma once
#include <array>
#include <cstdio>
#include <string>

namespace zmtest {

inline std::string run(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  status = pclose(p);
  return out;
}

}  // namespace zmtest
