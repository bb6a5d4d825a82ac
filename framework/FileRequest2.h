// The host's file requester ("File Request 2", interface version 3) over a request
// record that owns three buffers: directory, file name, full name.
#pragma once
#include <string>
#include <vector>

#include "framework/BaseFileRequest.h"
#include "framework/DirInfo.h"
#include "framework/GlobalBase.h"
#include "hostapi/files.h"

HKIT_GLOBAL_NAME(FileRequestFunc, hostapi::kFileRequestGlobal);

namespace hkit {

class FileRequest2 : public BaseFileRequest, private GlobalBase<FileRequestFunc>, private DirInfo {
 public:
  static constexpr int kBufferLength = 1024;

  // A request of a type (hostapi::kRequestLoad, ...) starting in initialDir with initialName
  // suggested; buffers of kBufferLength characters.
  FileRequest2(int type, const char* title, const char* filter, const char* initialDir, const char* initialName);
  // A request starting in the host's directory of kind dirKind ("Images", "Settings",
  // ...; null means "Content") with an empty file name, buffers of bufferLength
  // characters, and a pick callback for multiple-load requests.
  FileRequest2(int type, const char* title, const char* fileType, const char* dirKind, int bufferLength,
               FileRequestPickFunc* pickName = nullptr);
  ~FileRequest2() override = default;
  FileRequest2(const FileRequest2&) = delete;
  FileRequest2& operator=(const FileRequest2&) = delete;

  // True when the host call returns 0 and the user picked.
  bool Post() override;
  // The chosen full name, relative to the content directory when it lies inside it.
  const char* getFullName() override;

  // Bounded copies into the buffers, for callers that fill them before posting.
  void setPath(const char* text);
  void setBaseName(const char* text);
  void setFullName(const char* text);
  const char* getPath() const { return path_.data(); }
  const char* getBaseName() const { return baseName_.data(); }
  // The full-name buffer as the host left it.
  const char* getFullNameBuffer() const { return fullName_.data(); }

  // The record the host reads, for pick callbacks that read it while it is posted.
  LWFileReqLocal& getRequest() { return request_; }
  const LWFileReqLocal& getRequest() const { return request_; }

 private:
  void init(int type, const char* title, const char* filter, int bufferLength, FileRequestPickFunc* pickName);

  std::string title_;
  std::string filter_;
  std::vector<char> path_;
  std::vector<char> baseName_;
  std::vector<char> fullName_;
  std::string stripped_;
  LWFileReqLocal request_{};
};

}  // namespace hkit
