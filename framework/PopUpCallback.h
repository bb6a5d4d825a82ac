// A popup list as the host's popup-function hint asks it: a row count and row names.
// The two static callbacks are installed for a popup control with the list object as the
// control's user data; they never let an exception into the host.
#pragma once

namespace hkit {

class PopUpCallback {
 public:
  virtual int popCount() = 0;
  virtual const char* popName(int index) = 0;
  virtual ~PopUpCallback() = default;

  // popCount of data; 0 for null or on an exception.
  static int PopCount(void* data);
  // popName of data; null for null data, "" on an exception.
  static const char* PopName(void* data, int index);
};

}  // namespace hkit
