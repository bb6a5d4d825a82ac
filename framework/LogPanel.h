// A modal classic panel listing text lines (the converter's run log): the caller appends
// lines, then opens it; it returns when the user closes it.
#pragma once
#include <string>
#include <vector>

#include "framework/LWPanel.h"
#include "framework/PanelControl.h"

namespace hkit {

class LogPanel : private LWPanel, private LWPanelListCallBacks, public std::vector<std::string> {
 public:
  // Creates the owned panel; the list is `width` pixels wide and shows `rows` lines.
  LogPanel(std::string title, int width, int rows);
  ~LogPanel() = default;

  // The number of lines; line `index` (std::out_of_range outside the lines).
  int controlCount(PanelControl& control) override;
  const char* controlName(PanelControl& control, int index) override;

  // Adds the list box labelled `label` and opens the panel blocking and framed.
  void Open(std::string label);

  using LWPanel::getID;
  LWControl* getListControl() const { return list_; }

 private:
  LWControl* list_ = nullptr;
  int width_;
  int rows_;
};

}  // namespace hkit
