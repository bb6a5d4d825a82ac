// A file requester: post it, then read the chosen name.
#pragma once

namespace hkit {

class BaseFileRequest {
 public:
  // True when the user chose a file.
  virtual bool Post() = 0;
  virtual const char* getFullName() = 0;
  virtual ~BaseFileRequest() = default;
};

}  // namespace hkit
