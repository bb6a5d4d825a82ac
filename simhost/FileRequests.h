// "File Request 2": each post is recorded (title, filter, the buffers as posted) and
// answered by the next scripted answer: a pick of one or more names, a cancel, or a
// failed call. With no answer left the user cancels.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/files.h"
#include "simhost/Host.h"

namespace simhost {

struct PostedRequest {
  int version = 0;
  int type = 0;
  std::string title;
  std::string fileType;
  std::string path;
  std::string baseName;
  std::string fullName;
  int bufLen = 0;
  bool pickCallback = false;
};

class FileRequests : public Service {
 public:
  explicit FileRequests(Host& host);
  ~FileRequests() override;

  // The user picks this file (or, in a directory request, this folder): the full-name
  // buffer gets it, the path buffer its directory, the base-name buffer its name.
  void pick(const std::string& fullName);
  // A multiple-load pick: the record is filled with each name in turn and the request's
  // pick callback called for each; the record holds the last one afterwards.
  void pickMany(const std::vector<std::string>& fullNames);
  void cancel();
  // The host call itself fails (a nonzero result code).
  void fail();

  std::vector<PostedRequest> posted() const;
  std::size_t pendingAnswers() const;

 private:
  struct Answer {
    enum Kind { Pick, Cancel, Fail } kind;
    std::vector<std::string> names;
  };
  static FileRequests* self();
  int post(int version, LWFileReqLocal* request);

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<PostedRequest> posted_;
};

}  // namespace simhost
