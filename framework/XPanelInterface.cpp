/*
 * Connects host panels to C++ objects. Creating a panel stores the object's address on it twice,
 * as its instance and as user data 0; the static callbacks turn that address back into an object
 * and call its virtual operation inside a guard. Value callbacks are handed the instance, while
 * change, click and draw callbacks look up the user data from the panel id. Before a panel is
 * replaced or its object dies, the links are cut, so late callbacks find null and do nothing.
 */
#include "framework/XPanelInterface.h"

#include "framework/CallbackGuard.h"
#include "framework/XPanelHint.h"

namespace hkit {

// ---- XPDrawArea ----

void XPDrawArea::drawRGBPixel(int r, int g, int b, int x, int y) const {
  if (drawFuncs && drawFuncs->drawRGBPixel) drawFuncs->drawRGBPixel(region, r, g, b, x, y);
}

void XPDrawArea::drawBox(int colour, int x, int y, int w, int h) const {
  if (drawFuncs && drawFuncs->drawBox) drawFuncs->drawBox(region, colour, x, y, w, h);
}

void XPDrawArea::drawRGBBox(int r, int g, int b, int x, int y, int w, int h) const {
  if (drawFuncs && drawFuncs->drawRGBBox) drawFuncs->drawRGBBox(region, r, g, b, x, y, w, h);
}

int XPDrawArea::textWidth(const char* text) const {
  return drawFuncs && drawFuncs->textWidth ? drawFuncs->textWidth(region, text) : 0;
}

int XPDrawArea::textHeight(const char* text) const {
  return drawFuncs && drawFuncs->textHeight ? drawFuncs->textHeight(region, text) : 0;
}

void XPDrawArea::drawText(const char* text, int colour, int x, int y) const {
  if (drawFuncs && drawFuncs->drawText) drawFuncs->drawText(region, text, colour, x, y);
}

// ---- defaults ----

void* XPanelInterface::DataGet(unsigned int) { return nullptr; }
int XPanelInterface::DataSet(unsigned int, void*) { return 0; }
void XPanelInterface::ButtonClick(unsigned int) {}
void XPanelInterface::ChangeNotify(LWXPanelID, unsigned int, unsigned int, int) {}
// An override must still forget the id, or the destructor and a later CreateViewXPanel would work
// on a panel the host has already destroyed.
void XPanelInterface::PanelDestroyNotify() { xpanel_.Forget(); }
void XPanelInterface::ControlDraw(unsigned int, XPDrawArea&) {}
void XPanelInterface::ControlZoom(unsigned int, int, int, int*, int) {}
int XPanelInterface::Interface(int, LWInterface*, void*) { return 0; }

XPanelInterface::~XPanelInterface() {
  if (!xpanel_.getID()) return;
  // Neither the destroy notice below nor a later host callback on a panel that someone
  // else keeps may reach this object any more.
  detachPanel();
  xpanel_.Destroy();
}

void XPanelInterface::detachPanel() {
  // User data 0 is cleared only while it still points here, so a link that someone else has put
  // there survives.
  if (xpanel_.GetUserData(0) == static_cast<void*>(this)) xpanel_.SetUserData(0, nullptr);
  xpanel_.SetInstance(nullptr);
}

void XPanelInterface::CreateViewXPanel(const LWXPanelControl* controls, const LWXPanelDataDesc* descriptions,
                                       const XPanelHintWord* hints, bool owned) {
  static const XPanelHintWord changeHint[] = {xpWord(hostapi::kHintChangeNotify), xpFunc(&LWXPanelChangeNotifyFunc), nullptr};
  // Every panel, owned or not, forgets its id when the host destroys it, so nothing
  // refreshes a dead panel. The hint has two arguments (function, 0), then the end word.
  static const XPanelHintWord destroyHint[] = {xpWord(hostapi::kHintDestroyNotify), xpFunc(&LWXPanelDestroyNotifyFunc),
                                             nullptr, nullptr};
  if (xpanel_.getID()) {
    // Detaching comes first, or the old panel's destroy notice could still reach this object.
    detachPanel();
    xpanel_.Destroy();
  }
  // On failure the former panel, if there was one, is already detached.
  if (!xpanel_.Create(hostapi::kViewPanel, controls, owned)) return;
  xpanel_.Describe(descriptions, &CB_DataGet, &CB_DataSet);
  xpanel_.SetInstance(this);
  xpanel_.SetUserData(0, this);
  // Click and draw callbacks are not installed here; the caller's hints can name them.
  if (hints) xpanel_.Hint(0, hints);
  xpanel_.Hint(0, changeHint);
  xpanel_.Hint(0, destroyHint);
}

// ---- host callbacks ----

namespace {
XPanelInterface* ownerOf(LWXPanelID panel) {
  // The cast holds because CreateViewXPanel stored an XPanelInterface pointer. In a class such as
  // XPanelNodeHandler, where this base comes second, the complete object's address can differ, so
  // storing that instead would break the lookup.
  return static_cast<XPanelInterface*>(XPanel(panel).GetUserData(0));
}
}  // namespace

void* XPanelInterface::CB_DataGet(void* inst, unsigned long vid) {
  // Declared first, so it is released last, after the virtual call has returned.
  XPanelFuncs hold;
  auto* self = static_cast<XPanelInterface*>(inst);
  if (!self) return nullptr;
  return guardedQuery<void*>(nullptr, [&] { return self->DataGet(static_cast<unsigned int>(vid)); });
}

int XPanelInterface::CB_DataSet(void* inst, unsigned long vid, void* value) {
  XPanelFuncs hold;
  auto* self = static_cast<XPanelInterface*>(inst);
  if (!self) return 0;
  return guardedAction("Xpanel::DataSet", 0,
                       [&] { return self->DataSet(static_cast<unsigned int>(vid), value); });
}

void XPanelInterface::LWXPanelChangeNotifyFunc(LWXPanelID panel, unsigned long cid, unsigned long vid,
                                               int event) {
  XPanelFuncs hold;
  if (XPanelInterface* self = ownerOf(panel))
    guardedAction("Xpanel::ChangeNotify", [&] {
      self->ChangeNotify(panel, static_cast<unsigned int>(cid), static_cast<unsigned int>(vid), event);
    });
}

void XPanelInterface::LWXPanelDestroyNotifyFunc(void* data) {
  XPanelFuncs hold;
  // The notice carries the object itself, not a panel id, so no lookup is made on the dying panel.
  if (auto* self = static_cast<XPanelInterface*>(data)) guardedQuery([&] { self->PanelDestroyNotify(); });
}

void XPanelInterface::LWXPanelBtnClickFunc(LWXPanelID panel, int cid) {
  XPanelFuncs hold;
  if (XPanelInterface* self = ownerOf(panel))
    guardedAction("Xpanel::ButtonClick", [&] { self->ButtonClick(static_cast<unsigned int>(cid)); });
}

void XPanelInterface::LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion region, int width,
                                              int height) {
  XPanelFuncs hold;
  if (XPanelInterface* self = ownerOf(panel)) {
    // The area lives in this stack frame, so ControlDraw must not keep it. Without the global its
    // drawFuncs is null, and its methods then draw nothing and measure 0.
    XPDrawArea area{region, hold.getGlobal() ? hold.getGlobal()->drawFuncs : nullptr, width, height};
    guardedQuery([&] { self->ControlDraw(static_cast<unsigned int>(cid), area); });
  }
}

}  // namespace hkit
