// One control of a classic panel, and the interfaces through which its owner answers
// the control's events and rows.
#pragma once
#include "framework/LWPanel.h"

namespace hkit {

class PanelControl {
 public:
  PanelControl() = default;
  explicit PanelControl(LWControl* control) : control_(control) {}

  LWControl* getControl() const { return control_; }
  bool operator==(const PanelControl& o) const { return control_ == o.control_; }
  bool operator==(const LWControl* c) const { return control_ == c; }

  // Tagged values through the control's own get and set; 0 or null without a control.
  int getInt(int tag) const;
  void setInt(int tag, int value) const;
  void* getPointer(int tag) const;
  void setPointer(int tag, void* value) const;

  int getX() const { return getInt(hostapi::kControlX); }
  int getY() const { return getInt(hostapi::kControlY); }
  int getW() const { return getInt(hostapi::kControlWidth); }
  int getH() const { return getInt(hostapi::kControlHeight); }
  void setX(int x) const { setInt(hostapi::kControlX, x); }
  void setY(int y) const { setInt(hostapi::kControlY, y); }
  void setW(int w) const { setInt(hostapi::kControlWidth, w); }
  void setH(int h) const { setInt(hostapi::kControlHeight, h); }
  int getValue() const { return getInt(hostapi::kControlValue); }
  void setValue(int v) const { setInt(hostapi::kControlValue, v); }
  void* getUserData() const { return getPointer(hostapi::kControlUserData); }
  void setUserData(void* data) const { setPointer(hostapi::kControlUserData, data); }
  // The panel holding the control (a pointer value of the control).
  LWPanelID getPanel() const { return static_cast<LWPanelID>(getPointer(hostapi::kControlPanel)); }
  void Draw(DrMode mode) const;

  // x = other's x + other's width + gap, y = other's y.
  void MoveRightOf(const PanelControl& other, int gap) const;

 private:
  LWControl* control_ = nullptr;
};

// Control events; the defaults do nothing.
class LWPanelControlCallBacks {
 public:
  virtual void controlEvent(PanelControl&) {}
  virtual void controlDraw(PanelControl&, DrMode) {}

 protected:
  ~LWPanelControlCallBacks() = default;
};

// Rows of a list box or popup.
class LWPanelListCallBacks {
 public:
  virtual int controlCount(PanelControl& control) = 0;
  virtual const char* controlName(PanelControl& control, int index) = 0;

 protected:
  ~LWPanelListCallBacks() = default;
};

// Rows of a multi-column list: row -1 asks for the header; a width of 0 ends the columns.
class LWPanelMultiListControlCallBacks {
 public:
  virtual const char* controlMultiListName(PanelControl& control, int row, int column) = 0;
  virtual int controlMultiListColumnWidth(PanelControl& control, int column) = 0;

 protected:
  ~LWPanelMultiListControlCallBacks() = default;
};

}  // namespace hkit
