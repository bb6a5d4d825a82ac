// A stand-alone file opened through the host's "File IO" as a load state (reading) or a
// save state (writing). The state is null when the host refused the file; the
// destructor closes it.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "framework/Storeable.h"
#include "hostapi/io.h"

HKIT_GLOBAL_NAME(LWFileIOFuncs, hostapi::kFileIOGlobal);

namespace hkit {

class File : private GlobalBase<LWFileIOFuncs> {
 public:
  enum ioType : int { Read = 0, Write = 1 };

  // mode is the host's I/O mode, passed through (the module's settings files use 1).
  // Any type other than Read or Write opens nothing.
  File(const std::string& name, ioType type, int mode);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return state_ != nullptr; }
  ioType getIOType() const { return type_; }
  const LWLoadState* getLoadState() const { return type_ == Read ? static_cast<const LWLoadState*>(state_) : nullptr; }
  const LWSaveState* getSaveState() const { return type_ == Write ? static_cast<const LWSaveState*>(state_) : nullptr; }

  // The item's Load of (Save into) this file's state; an error text when the file is
  // not open for that.
  const char* Load(Storeable& item);
  const char* Save(Storeable& item);

 private:
  ioType type_;
  void* state_ = nullptr;
};

}  // namespace hkit
