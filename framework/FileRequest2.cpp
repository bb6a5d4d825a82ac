/*
 * Owns the strings and buffers that the host's request record points into, and runs the request.
 * Both constructors call init to size the buffers and wire up the record, then fill in the
 * starting directory, and one of them a name too. Post hands the record to the host, which writes
 * its answer into the same buffers for the getters to read.
 */
#include "framework/FileRequest2.h"

#include <algorithm>
#include <cstring>

namespace hkit {

namespace {
// Copies at most the buffer's length - 1 characters and always ends with a NUL.
void copyInto(std::vector<char>& buffer, const char* text) {
  if (buffer.empty()) return;
  std::size_t n = 0;
  // The test on n + 1 keeps the last place for the NUL: a buffer of 4 given "abcdef" holds "abc".
  // Null text gives an empty string.
  if (text)
    for (; n + 1 < buffer.size() && text[n]; ++n) buffer[n] = text[n];
  buffer[n] = '\0';
}
}  // namespace

FileRequest2::FileRequest2(int type, const char* title, const char* filter, const char* initialDir,
                           const char* initialName)
    : DirInfo("Content") {
  init(type, title, filter, kBufferLength, nullptr);
  copyInto(path_, initialDir);
  copyInto(baseName_, initialName);
}

FileRequest2::FileRequest2(int type, const char* title, const char* fileType, const char* dirKind,
                           int bufferLength, FileRequestPickFunc* pickName)
    : DirInfo("Content") {
  init(type, title, fileType, bufferLength, pickName);
  // This must follow init, which clears the buffers.
  copyInto(path_, GetDirectory(dirKind && *dirKind ? dirKind : "Content").c_str());
}

void FileRequest2::init(int type, const char* title, const char* filter, int bufferLength,
                        FileRequestPickFunc* pickName) {
  title_ = title ? title : "";
  filter_ = filter ? filter : "";
  // A length of zero or less becomes 1, so each buffer has a last element for Post to terminate.
  const std::size_t len = static_cast<std::size_t>(std::max(bufferLength, 1));
  path_.assign(len, '\0');
  baseName_.assign(len, '\0');
  fullName_.assign(len, '\0');
  request_.reqType = type;
  request_.result = 0;
  // The record holds bare pointers into the members, so title, filter and buffers must not be
  // reassigned or resized after this; the setters write in place for that reason.
  request_.title = title_.c_str();
  request_.fileType = filter_.c_str();
  request_.path = path_.data();
  request_.baseName = baseName_.data();
  request_.fullName = fullName_.data();
  request_.bufLen = static_cast<int>(len);
  request_.pickName = pickName;
}

bool FileRequest2::Post() {
  FileRequestFunc* post = GlobalBase<FileRequestFunc>::getGlobal();
  if (!post) return false;
  // Cleared so that a pick from an earlier Post cannot be taken for one from this call.
  request_.result = 0;
  const int rc = post(hostapi::kFileRequestVersion, &request_);
  // Whatever the host wrote, the buffers stay terminated.
  path_.back() = baseName_.back() = fullName_.back() = '\0';
  return rc == 0 && request_.result == 1;
}

const char* FileRequest2::getFullName() {
  // The shortened name goes into its own string, which leaves the host's buffer as it was; the
  // pointer lasts until the next call.
  stripped_ = stripPath(fullName_.data());
  return stripped_.c_str();
}

void FileRequest2::setPath(const char* text) { copyInto(path_, text); }
void FileRequest2::setBaseName(const char* text) { copyInto(baseName_, text); }
void FileRequest2::setFullName(const char* text) { copyInto(fullName_, text); }

}  // namespace hkit
