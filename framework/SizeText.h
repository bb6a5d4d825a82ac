// Sizes as users see them: "%.2f %s" with Bytes, KB, MB, GB, TB (factor 1024), stepping to
// the next unit only while the value is strictly above 1024, so 1024 bytes read
// "1024.00 Bytes" and 2048 TB read "2048.00 TB".
#pragma once
#include <cstdio>
#include <string>

namespace krv {

inline std::string SizeText(double bytes) {
  static const char* const units[] = {"Bytes", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (bytes > 1024.0 && unit < 4) {
    bytes *= 0.0009765625;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", bytes, units[unit]);
  return text;
}

}  // namespace krv
