// Static control callbacks of a handler type T for classic panels. Each control is given
// itself as user data, so a callback receives the control, finds T as the user data of
// the control's panel and forwards to T's operation; without a handler, and on an
// exception, it answers nothing, 0 or an empty string.
#pragma once
#include "framework/CallbackGuard.h"
#include "framework/PanelControl.h"

namespace hkit {

// The T whose panel holds the control: the panel's user data; null for a null control.
template <class T>
T* getEventHandler(const PanelControl& control) {
  if (!control.getControl()) return nullptr;
  LWPanel panel(control.getPanel());
  return static_cast<T*>(panel.getUserData());
}

template <class T>
struct PanelControlAdaptor {
  static void cb_Event(LWControl* control, void*) {
    PanelControl c(control);
    if (T* h = getEventHandler<T>(c)) guardedAction("LWPanel::ControlEvent", [&] { h->controlEvent(c); });
  }

  static int cb_Count(void* data) {
    PanelControl c(static_cast<LWControl*>(data));
    return guardedQuery(0, [&] {
      T* h = getEventHandler<T>(c);
      return h ? h->controlCount(c) : 0;
    });
  }

  static const char* cb_Name(void* data, int index) {
    PanelControl c(static_cast<LWControl*>(data));
    return guardedQuery<const char*>("", [&]() -> const char* {
      T* h = getEventHandler<T>(c);
      const char* name = h ? h->controlName(c, index) : nullptr;
      return name ? name : "";
    });
  }

  static const char* cb_MultiListName(void* data, int row, int column) {
    PanelControl c(static_cast<LWControl*>(data));
    return guardedQuery<const char*>("", [&]() -> const char* {
      T* h = getEventHandler<T>(c);
      const char* name = h ? h->controlMultiListName(c, row, column) : nullptr;
      return name ? name : "";
    });
  }

  static int cb_MultiListColumnWidth(void* data, int column) {
    PanelControl c(static_cast<LWControl*>(data));
    return guardedQuery(0, [&] {
      T* h = getEventHandler<T>(c);
      return h ? h->controlMultiListColumnWidth(c, column) : 0;
    });
  }
};

}  // namespace hkit
