/*
 * Opens a host file as a load or save state for the object's lifetime and passes that state to a
 * Storeable. The type given at construction decides which pair of host functions is used and which
 * of Load and Save can succeed.
 */
#include "framework/File.h"

#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace hkit {

File::File(const std::string& name, ioType type, int mode) : type_(type) {
  const LWFileIOFuncs* io = getGlobal();
  if (!io) return;
  if (type == Read && io->openLoad)
    state_ = io->openLoad(name.c_str(), mode);
  else if (type == Write && io->openSave)
    state_ = io->openSave(name.c_str(), mode);
}

File::~File() {
  // This body runs before the base handle is released, so this object's own count still holds the
  // global during the close.
  const LWFileIOFuncs* io = getGlobal();
  if (!state_ || !io) return;
  if (type_ == Read && io->closeLoad)
    io->closeLoad(static_cast<LWLoadState*>(state_));
  else if (type_ == Write && io->closeSave)
    io->closeSave(static_cast<LWSaveState*>(state_));
}

const char* File::Load(Storeable& item) {
  const LWLoadState* s = getLoadState();
  if (!s) return "The file is not open for reading";
  LoadState state(s);
  return item.Load(state);
}

const char* File::Save(Storeable& item) {
  const LWSaveState* s = getSaveState();
  if (!s) return "The file is not open for writing";
  SaveState state(s);
  return item.Save(state);
}

}  // namespace hkit
