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

  int getX() const { return getInt(CTAG_X); }
  int getY() const { return getInt(CTAG_Y); }
  int getW() const { return getInt(CTAG_W); }
  int getH() const { return getInt(CTAG_H); }
  void setX(int x) const { setInt(CTAG_X, x); }
  void setY(int y) const { setInt(CTAG_Y, y); }
  void setW(int w) const { setInt(CTAG_W, w); }
  void setH(int h) const { setInt(CTAG_H, h); }
  int getValue() const { return getInt(CTAG_VALUE); }
  void setValue(int v) const { setInt(CTAG_VALUE, v); }
  void* getUserData() const { return getPointer(CTAG_USERDATA); }
  void setUserData(void* data) const { setPointer(CTAG_USERDATA, data); }
  // The panel holding the control (a pointer value of the control).
  LWPanelID getPanel() const { return static_cast<LWPanelID>(getPointer(CTAG_PANEL)); }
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
