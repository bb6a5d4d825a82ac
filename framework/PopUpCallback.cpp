/*
 * Turns the host's plain function calls into virtual calls on the list object.
 */
#include "framework/PopUpCallback.h"

#include "framework/CallbackGuard.h"

namespace hkit {

int PopUpCallback::PopCount(void* data) {
  // The cast is unchecked: data must have been stored as a PopUpCallback*, not as a derived class
  // pointer.
  auto* list = static_cast<PopUpCallback*>(data);
  return list ? guardedQuery(0, [&] { return list->popCount(); }) : 0;
}

const char* PopUpCallback::PopName(void* data, int index) {
  auto* list = static_cast<PopUpCallback*>(data);
  if (!list) return nullptr;
  return guardedQuery<const char*>("", [&]() -> const char* {
    const char* name = list->popName(index);
    return name ? name : "";
  });
}

}  // namespace hkit
