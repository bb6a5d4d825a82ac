/*
 * Sends each text to the host function for its kind, fetching the table again on every call. The
 * fallback to standard error is decided per entry, so a table that lacks one function still serves
 * the others.
 */
#include "framework/LWMessage.h"

#include <cstdio>

namespace hkit {

namespace {
// A null line1 prints as empty text and a null line2 drops the second row. Info("a", "b") falls
// back to "info: a" with "b" below it, indented by two spaces.
void toStderr(const char* kind, const char* line1, const char* line2) {
  std::fprintf(stderr, "%s: %s%s%s\n", kind, line1 ? line1 : "", line2 ? "\n  " : "", line2 ? line2 : "");
}
}  // namespace

void LWMessage::Info(const char* line1, const char* line2) {
  if (auto* m = funcs(); m && m->info)
    m->info(line1, line2);
  else
    toStderr("info", line1, line2);
}

void LWMessage::Error(const char* line1, const char* line2) {
  if (auto* m = funcs(); m && m->error)
    m->error(line1, line2);
  else
    toStderr("error", line1, line2);
}

void LWMessage::Warning(const char* line1, const char* line2) {
  if (auto* m = funcs(); m && m->warning)
    m->warning(line1, line2);
  else
    toStderr("warning", line1, line2);
}

int LWMessage::YesNo(const char* title, const char* line1, const char* line2) {
  // Callers compare with 1: any yes of the host reads as 1.
  if (auto* m = funcs(); m && m->yesNo) return m->yesNo(title, line1, line2) != 0 ? 1 : 0;
  toStderr(title ? title : "question", line1, line2);
  return 0;
}

}  // namespace hkit
