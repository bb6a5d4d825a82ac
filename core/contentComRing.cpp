/*
 * Copies each open image's file from the old content directory into the new one when the packaging
 * event arrives. RingEvent cuts the two directory names out of the event data and hands them to
 * copyContent, which walks the open images under the list lock and gives each one that has a
 * source to copyOne. There packageTarget decides whether and where the file goes, copyFile moves
 * the bytes into a temporary file, and a link or rename then gives that file its final name. A
 * skipped or failed image is reported and the loop goes on with the next.
 */
#include "core/contentComRing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "core/ImageProvider.h"
#include "core/zantoCoreImage.h"
#include "core/zantoCoreServices.h"
#include "framework/DirInfo.h"
#include "framework/Directory.h"
#include "framework/LWMessage.h"
#include "framework/Monitor.h"
#include "framework/SendCommand.h"
#include "framework/SizeText.h"

namespace {

constexpr char kTopic[] = "NT_Package_Scene";
// Bytes per text in the event data: the old directory starts at byte 0, the new one at byte 512.
constexpr std::size_t kTextField = 512;
// Monitor display flags of this copy (no history file).
constexpr unsigned int kMonitorFlags = 9;

// The last character stays even if it is a separator, so "/" remains the root instead of becoming
// an empty name, which packageTarget refuses.
std::string trimTrailingSeparators(std::string s) {
  while (s.size() > 1 && hkit::isSeparator(s.back())) s.pop_back();
  return s;
}

// lstat does not follow links, so a symbolic link whose own target is gone still counts as a taken
// name.
bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A new empty file beside `target`, named target + ".XXXXXX"; empty on failure.
std::string makeTemporaryBeside(const std::string& target) {
  // mkstemp replaces the X characters in place, so it needs a writable buffer. The insert copies
  // sizeof suffix bytes, which includes the closing NUL that mkstemp and the returned string rely
  // on. Staying in the target's directory keeps the later link or rename within one file system.
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return std::string(name.data());
}

// One open image's file. `name` is the name it was opened by, `path` the file itself.
void copyOne(const std::string& name, const std::string& path, const std::string& oldDir,
             const std::string& newDir, hkit::BaseMonitor& monitor) {
  const std::string target = zantoCore::packageTarget(path, oldDir, newDir);
  if (target.empty()) {
    monitor.step("Skipping external asset: " + path);
    hkit::LWMessage::Warning(name.c_str(), "is an external asset an not copied!");
    return;
  }
  monitor.step("Copying: " + name);
  if (fileExists(target)) {
    monitor.step("Skipping: " + target + " exists already");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  struct stat st;
  // Opening alone is not enough, because a directory can open as a stream; only regular files
  // pass. The size from stat is also what copyFile measures the result against.
  if (!in.is_open() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    hkit::LWMessage::Error("Error opening file for reading:", name.c_str());
    return;
  }
  hkit::makeAllDirectories(target);
  const std::string temporary = makeTemporaryBeside(target);
  std::ofstream out;
  if (!temporary.empty()) out.open(temporary, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    hkit::LWMessage::Error("Error opening file for writing:", target.c_str());
    return;
  }
  // A source that shrinks or grows after the stat call yields a different byte count and is
  // treated as a failed copy.
  const bool whole = copyFile(in, out, static_cast<long long>(st.st_size), monitor);
  // Closing writes out what is still buffered, so an error such as a full disk may show only now.
  // The stream must therefore be tested after this call; copyFile itself does not look at the
  // output state.
  out.close();
  if (!whole || out.fail()) {
    ::unlink(temporary.c_str());
    hkit::LWMessage::Error("Error copying:", name.c_str());
    return;
  }
  // link refuses an existing name, so a target that appeared meanwhile is kept; where the
  // file system has no links, the name is taken by renaming.
  int linked = ::link(temporary.c_str(), target.c_str());
  if (linked != 0 && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP)) {
    if (fileExists(target)) {
      // Sends this case to the "exists already" message below instead of the write error.
      errno = EEXIST;
    } else if (::rename(temporary.c_str(), target.c_str()) == 0) {
      // The rename consumed the temporary name, so there is nothing left to unlink.
      return;
    }
  }
  if (linked != 0) {
    // Saved first because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    if (error == EEXIST)
      monitor.step("Skipping: " + target + " exists already");
    else
      hkit::LWMessage::Error("Error opening file for writing:", target.c_str());
    return;
  }
  ::unlink(temporary.c_str());
}

}  // namespace

contentComRing::contentComRing() : hkit::comRingCommunicator(kTopic) {}

void contentComRing::RingEvent(void*, int eventCode, void* eventData) {
  if (eventCode != 1 || !eventData) return;
  const char* texts = static_cast<const char*>(eventData);
  // strnlen stops at the field's end, so a text that fills all 512 bytes without a NUL does not
  // run on into the next field.
  const std::string oldDir(texts, ::strnlen(texts, kTextField));
  const std::string newDir(texts + kTextField, ::strnlen(texts + kTextField, kTextField));
  copyContent(oldDir, newDir);
}

void copyContent(const std::string& oldDir, const std::string& newDir) {
  hkit::Monitor monitor;
  monitor.Setup("Copying zantoMap Assets to " + newDir, kMonitorFlags, nullptr);
  {
    // Held for the whole loop, since both the list and the images in it are used until the last
    // copy ends.
    krv::ScopedLock lock(zantoCore::listLock());
    const auto& images = zantoCore::openImages();
    monitor.init(static_cast<unsigned int>(images.size()), "");
    for (const zantoCore::OpenImage& e : images) {
      if (const ImageProvider* src = e.image->GetSource())
        copyOne(e.name, src->GetFileName(), oldDir, newDir, monitor);
      // Outside the if, so images without a source advance the monitor too and the steps add up to
      // the count given to init.
      monitor.step(1, "");
    }
  }
  monitor.close();
}

bool copyFile(std::istream& in, std::ostream& out, long long size, hkit::BaseMonitor& monitor) {
  const std::string sizeText = krv::SizeText(static_cast<double>(size));
  monitor.step("Copying " + sizeText);
  const std::time_t start = std::time(nullptr);
  std::time_t lastReport = start;
  long long copied = 0;
  std::vector<char> buffer(16384);
  for (;;) {
    // The last block is usually short: read then sets eof, and gcount tells how many bytes are
    // valid. A file of 40000 bytes arrives as 16384, 16384 and 7232. The eof test comes after the
    // write so that this last part is not lost.
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (in.bad()) return false;
    out.write(buffer.data(), n);
    copied += n;
    const std::time_t now = std::time(nullptr);
    // Times are whole seconds, so reports come at least 11 counted seconds apart, and a quick copy
    // makes none.
    if (now - lastReport > 10) {
      lastReport = now;
      const float fraction = static_cast<float>(copied) * (1.0f / static_cast<float>(size));
      hkit::SendCommand("StatusMsg", "{%f}Copying...", static_cast<double>(fraction));
      monitor.step(zantoCore::copyProgressLine(copied, fraction));
    }
    if (in.eof()) break;
  }
  // A file that ended early (a read error the stream took for its end) is not whole.
  if (copied != size) return false;
  // A copy within the first second counts one second.
  const long long seconds = std::max<long long>(1, static_cast<long long>(std::time(nullptr) - start));
  monitor.step("Done, copied at " + krv::SizeText(static_cast<double>(size) / static_cast<double>(seconds)) + "/s");
  return true;
}

namespace zantoCore {

std::string packageTarget(const std::string& path, const std::string& oldDir, const std::string& newDir) {
  const std::string from = trimTrailingSeparators(oldDir);
  const std::string to = trimTrailingSeparators(newDir);
  if (from.empty() || to.empty()) return {};
  // Tries each occurrence until one lies on component boundaries: with "/a/old", the path
  // "/a/older/x.exr" does not match because "e" follows. The first that fits decides the result,
  // even if it is then refused.
  for (std::size_t p = path.find(from); p != std::string::npos; p = path.find(from, p + 1)) {
    const std::size_t end = p + from.size();
    const bool starts = p == 0 || hkit::isSeparator(path[p - 1]) || hkit::isSeparator(from.front());
    const bool ends = end == path.size() || hkit::isSeparator(path[end]) || hkit::isSeparator(from.back());
    if (!starts || !ends) continue;
    // With "/a/old" to "/b/new", the path "/a/old/x.exr" leaves "/x.exr" here and becomes
    // "/b/new/x.exr".
    const std::string rest = path.substr(end);
    // What follows must stay below the new directory: no component may climb out.
    int depth = 0;
    // Remembered separately because depth can recover: "/../x" goes to -1 and back to 0, and
    // "/../x/y" even ends at 1, yet both leave the directory. Empty parts and "." do not change
    // the depth.
    bool climbs = false;
    for (std::size_t i = 0; i <= rest.size();) {
      const std::size_t j = rest.find_first_of(hkit::fSeps, i);
      const std::string part = rest.substr(i, j == std::string::npos ? std::string::npos : j - i);
      if (part == "..") {
        if (--depth < 0) climbs = true;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      if (j == std::string::npos) break;
      i = j + 1;
    }
    const std::string target = path.substr(0, p) + to + rest;
    // Compared from the start of the whole target, so when the match lies further inside path, the
    // kept prefix must not move the result out of the new directory. The separator test keeps
    // "/b/newer" from passing as below "/b/new".
    const bool below = target.compare(0, to.size(), to) == 0 && target.size() > to.size() &&
                       hkit::isSeparator(target[to.size()]);
    if (climbs || depth <= 0 || !below) return {};
    return target;
  }
  return {};
}

std::string copyProgressLine(long long copied, float fraction) {
  std::ostringstream line;
  // A fraction of 0.256 makes 25.6, which two significant digits print as "26" after four spaces.
  line << krv::SizeText(static_cast<double>(copied)) << " copied (" << std::setw(6) << std::setprecision(2)
       << 100.0f * fraction << "%)";
  return line.str();
}

}  // namespace zantoCore
