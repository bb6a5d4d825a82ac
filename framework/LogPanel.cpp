/*
 * Shows the strings of its own vector base in a host list box. Open registers the callbacks for
 * line count and line text, then blocks, so lines are appended before it.
 */
#include "framework/LogPanel.h"

#include <utility>

#include "framework/PanelControlAdaptor.h"

namespace hkit {

LogPanel::LogPanel(std::string title, int width, int rows)
    : LWPanel(std::move(title)), width_(width), rows_(rows) {}

int LogPanel::controlCount(PanelControl&) { return static_cast<int>(size()); }

const char* LogPanel::controlName(PanelControl&, int index) {
  if (index < 0) throw std::out_of_range("LogPanel: no line " + std::to_string(index));
  // The pointer belongs to the stored string and holds only until that line changes or the vector
  // reallocates.
  return at(static_cast<std::size_t>(index)).c_str();
}

void LogPanel::Open(std::string label) {
  setUserData(this);
  ControlDescription desc{};
  desc.type = hostapi::kListBoxControl;
  desc.listBox.width = width_;
  desc.listBox.visibleRows = rows_;
  desc.listBox.name = &PanelControlAdaptor<LogPanel>::cb_Name;
  desc.listBox.count = &PanelControlAdaptor<LogPanel>::cb_Count;
  list_ = AddControl("ListBoxControl", desc, label.c_str());
  PanelControl(list_).setUserData(list_);
  LWPanel::Open(hostapi::kOpenBlocking | hostapi::kOpenFramed);
}

}  // namespace hkit
