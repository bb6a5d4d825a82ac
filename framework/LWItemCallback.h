// The scene items of one type as a popup, optionally led by one entry of its own
// ("(none)" where the servers use it). The item part holds the chosen item.
#pragma once
#include "framework/LWItem.h"
#include "framework/PopUpCallback.h"

namespace hkit {

class LWItemCallback : public PopUpCallback, public LWItem {
 public:
  explicit LWItemCallback(int type = hostapi::kObjectItem, bool leadingEntry = true, const char* leadingText = "(none)")
      : LWItem(nullptr, type), leading_(leadingEntry), leadingText_(leadingText ? leadingText : "") {}
  LWItemCallback(const LWItemCallback&) = default;
  LWItemCallback& operator=(const LWItemCallback&) = default;
  ~LWItemCallback() override = default;

  // The items of the type, plus 1 with the leading entry.
  int popCount() override;
  // In the modeller "(none)" for every row. Otherwise the leading entry at row 0 (when
  // there is one), then the items in the host's order by their host names; "(none)" where
  // there is no such item.
  const char* popName(int index) override;

  bool hasLeadingEntry() const { return leading_; }
  const char* getLeadingText() const { return leadingText_; }

 private:
  bool leading_;
  const char* leadingText_;
};

}  // namespace hkit
