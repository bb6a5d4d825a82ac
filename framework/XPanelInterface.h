// The XPanel bridge: an object that owns a host view panel receives every value read,
// value write, button press, change notice, draw request and destroy notice of that
// panel as one of its virtual operations. The static callbacks find the object again as
// the panel's instance (value callbacks) or its user data of id 0 (the others); both are
// XPanelInterface pointers. A callback without an object does nothing, and no exception
// crosses into the host.
#pragma once
#include "framework/XPanel.h"
#include "hostapi/xpanel.h"

namespace hkit {

// What a control's draw request hands to its owner: the host's region, the host's
// drawing functions, and the area's size. Coordinates are relative to the area.
struct XPDrawArea {
  XPanelDrawRegion region = nullptr;
  LWXPDrawFuncs* drawFuncs = nullptr;
  int width = 0;
  int height = 0;

  void drawRGBPixel(int r, int g, int b, int x, int y) const;
  void drawBox(int colour, int x, int y, int w, int h) const;
  void drawRGBBox(int r, int g, int b, int x, int y, int w, int h) const;
  int textWidth(const char* text) const;
  int textHeight(const char* text) const;
  void drawText(const char* text, int colour, int x, int y) const;
};

// A part of a panel that describes itself (placement, falloff).
class XPanelView {
 public:
  virtual void* DataGet(unsigned int vid) = 0;
  virtual int DataSet(unsigned int vid, void* value) = 0;

 protected:
  ~XPanelView() = default;
};

class XPanelInterface {
 public:
  XPanelInterface() = default;
  // A copy has no panel of its own.
  XPanelInterface(const XPanelInterface&) {}
  XPanelInterface& operator=(const XPanelInterface&) { return *this; }

  virtual void* DataGet(unsigned int vid);
  virtual int DataSet(unsigned int vid, void* value);
  virtual void ButtonClick(unsigned int cid);
  virtual void ChangeNotify(LWXPanelID panel, unsigned int cid, unsigned int vid, int event);
  // Forgets the panel: id null, owned false.
  virtual void PanelDestroyNotify();
  virtual void ControlDraw(unsigned int cid, XPDrawArea& area);
  virtual void ControlZoom(unsigned int cid, int x, int y, int* region, int clickCount);
  // Creates a view panel over the tables, makes this object its instance and user data,
  // applies `hints` (may be null), the change notice and the destroy notice. With `owned`
  // the object destroys the panel with itself.
  virtual void CreateViewXPanel(const LWXPanelControl* controls, const LWXPanelDataDesc* descriptions,
                                const XPanelHintWord* hints, bool owned);
  // Detaches the panel from this object (so the host calls back into it no more) and
  // destroys it when owned.
  virtual ~XPanelInterface();
  virtual int Interface(int version, LWInterface* local, void* serverData);

  XPanel& getXPanel() { return xpanel_; }
  const XPanel& getXPanel() const { return xpanel_; }

  // Host callbacks.
  static void* CB_DataGet(void* inst, unsigned long vid);
  static int CB_DataSet(void* inst, unsigned long vid, void* value);
  static void LWXPanelChangeNotifyFunc(LWXPanelID panel, unsigned long cid, unsigned long vid, int event);
  static void LWXPanelDestroyNotifyFunc(void* data);
  static void LWXPanelBtnClickFunc(LWXPanelID panel, int cid);
  static void LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion region, int width,
                                      int height);

 protected:
  // Clears the panel's instance and user data when they are this object.
  void detachPanel();

  XPanel xpanel_;
};

}  // namespace hkit
