// The file a conversion writes, made whole before it takes the target's name: the data go
// into a temporary file made with mkstemp beside the target, and only a checked close
// renames it over the target. A target that is not committed (a failure, a stop) is
// removed, so an earlier file of that name stays as it was and no broken file is left.
//
// Writes are positional and checked; consecutive ones are gathered into one buffer (1 MiB)
// written when it fills, when a write goes elsewhere, and at the commit. The first failure
// is kept (later writes are dropped) and reported again by Commit, so a failure inside a
// caller that swallows errors still fails the conversion. Write may run on any thread,
// one at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TargetFile {
 public:
  // Creates the temporary file beside `target`. Throws std::runtime_error naming the
  // target when it cannot be created, or when `target` exists and is not a regular file.
  explicit TargetFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Writes `size` bytes at `offset`; false (and the failure kept) when they could not all
  // be written, or after an earlier failure or Discard.
  bool Write(const void* data, std::size_t size, std::uint64_t offset);
  // Closes the file, checking the close, gives it the mode a newly created file gets,
  // and renames it over the target. Throws std::runtime_error naming the target on the
  // first failure of any write or of these steps; the temporary file is then removed.
  void Commit();
  // Drops the file: nothing more is written and the temporary file is removed.
  void Discard() noexcept;

  bool Failed() const { return !failure.empty(); }
  // The first failure, naming the target; empty while all went well.
  const std::string& Failure() const { return failure; }
  const std::string& Target() const { return target; }
  const std::string& TemporaryName() const { return temporary; }

  // True when both names exist and are the same file (device and inode).
  static bool SameFile(const std::string& a, const std::string& b);

 private:
  void fail(const char* what, int error);
  bool writeOut(const char* bytes, std::size_t size, std::uint64_t offset);
  bool flush();

  std::string target;
  std::string temporary;
  int fd = -1;
  bool committed = false;
  bool discarded = false;
  std::string failure;
  std::vector<char> buffer;
  // The file offset of buffer[0].
  std::uint64_t bufferStart = 0;
};
