/*
 * Plays the user of a file dialog: tests queue answers, and post() logs the request, takes the
 * front answer and writes it into the module's record. Logging and taking happen under mutex_,
 * while filling the record and calling back happen after it is released. An answer is used up by
 * one post, so answers must be queued in the order the module will ask.
 */
#include "simhost/FileRequests.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "hostapi/module.h"

namespace simhost {

namespace {

std::string text(const char* s) { return s ? s : ""; }

// Bounded by the record's buffer length, always NUL-terminated.
void fill(char* buffer, int length, const std::string& s) {
  if (!buffer || length <= 0) return;
  // One byte is kept for the terminator: length 4 and "abcdef" give "abc".
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(length - 1));
  s.copy(buffer, n);
  buffer[n] = '\0';
}

// "dir/sub/a.obj" gives path "dir/sub" and base name "a.obj"; a name without a separator gives an
// empty path. Either slash counts, whichever comes last. A directory request puts the whole name
// in the path.
void fillPicked(LWFileReqLocal& r, const std::string& name) {
  fill(r.fullName, r.bufLen, name);
  if (r.reqType == hostapi::kRequestDirectory) {
    fill(r.path, r.bufLen, name);
    fill(r.baseName, r.bufLen, "");
    return;
  }
  const std::size_t sep = name.find_last_of("\\/");
  fill(r.path, r.bufLen, sep == std::string::npos ? std::string() : name.substr(0, sep));
  fill(r.baseName, r.bufLen, sep == std::string::npos ? name : name.substr(sep + 1));
}
}  // namespace

SIMHOST_SERVICE(FileRequests);

FileRequests* FileRequests::self() { return LiveInstances<FileRequests>::current(); }

FileRequests::FileRequests(Host& host) {
  LiveInstances<FileRequests>::add(this);
  // Gives 1 when no instance is alive.
  FileRequestFunc* f = [](int version, LWFileReqLocal* r) { return self() ? self()->post(version, r) : 1; };
  host.provideFunction(hostapi::kFileRequestGlobal, f);
}

FileRequests::~FileRequests() { LiveInstances<FileRequests>::remove(this); }

void FileRequests::pick(const std::string& fullName) {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back({Answer::Pick, {fullName}});
}

void FileRequests::pickMany(const std::vector<std::string>& fullNames) {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back({Answer::Pick, fullNames});
}

void FileRequests::cancel() {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back({Answer::Cancel, {}});
}

void FileRequests::fail() {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back({Answer::Fail, {}});
}

std::vector<PostedRequest> FileRequests::posted() const {
  std::lock_guard<std::mutex> g(mutex_);
  return posted_;
}

std::size_t FileRequests::pendingAnswers() const {
  std::lock_guard<std::mutex> g(mutex_);
  return answers_.size();
}

int FileRequests::post(int version, LWFileReqLocal* request) {
  // Stands when the queue is empty.
  Answer answer{Answer::Cancel, {}};
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!request) return hostapi::kLocalRefused;
    const int len = request->bufLen;
    // The length bounds the read, as the module's buffer need not hold a terminator. A null buffer
    // or a length of zero or less is logged as an empty string.
    auto buffer = [len](const char* b) { return b && len > 0 ? std::string(b, strnlen(b, len)) : std::string(); };
    posted_.push_back({version, request->reqType, text(request->title), text(request->fileType),
                       buffer(request->path), buffer(request->baseName), buffer(request->fullName), len,
                       request->pickName != nullptr});
    // Comes after the logging and before the queue is touched: a refused version shows up in
    // posted() but leaves the next answer for a later post.
    if (version != hostapi::kFileRequestVersion) return hostapi::kVersionRefused;
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  // The pick callback runs without the lock: it may read the record and post again.
  switch (answer.kind) {
    case Answer::Fail:
      return hostapi::kActivationFailed;
    case Answer::Cancel:
      // A cancel is still a successful call; result tells it from a pick. A failed call leaves
      // result untouched.
      request->result = 0;
      return hostapi::kActivated;
    case Answer::Pick:
      break;
  }
  for (const std::string& name : answer.names) {
    fillPicked(*request, name);
    // Called while the record holds this name, before the next one overwrites it. In other request
    // types several names just overwrite each other and the last remains.
    if (request->reqType == hostapi::kRequestMultiLoad && request->pickName) request->pickName();
  }
  // A pick with no names reads as a cancel.
  request->result = answer.names.empty() ? 0 : 1;
  return hostapi::kActivated;
}

}  // namespace simhost
