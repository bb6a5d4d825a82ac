// A message or panel text formatted with printf conventions, cut at 2047 characters.
#pragma once
#include <cstdio>
#include <string>

namespace krv {

template <class... Args>
std::string FormatText(const char* pattern, Args... args) {
  char text[2048];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

}  // namespace krv
