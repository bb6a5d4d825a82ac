/*
 * Wraps one host panel id and forwards operations to the host's function table, asked for through
 * getGlobal on each call. Without an id, a table or the needed entry, they do nothing or answer 0
 * or null. Getters and setters share PanelValue, whose type tag says which field counts.
 */
#include "framework/LWPanel.h"

#include <utility>

namespace hkit {

LWPanel::LWPanel(std::string title) { Create(std::move(title)); }

LWPanel::~LWPanel() { Destroy(); }

void LWPanel::Create(std::string title) {
  // Must come before id_ is overwritten, or a panel already owned would be lost without reaching
  // the host's destroy.
  Destroy();
  title_ = std::move(title);
  LWPanelFuncs* f = getGlobal();
  id_ = f && f->create ? f->create(title_.c_str()) : nullptr;
  owned_ = true;
}

// The panel is detached from its handler first: whatever the host still tells it while
// it goes (its owner is half destroyed by then) reaches no handler.
void LWPanel::Destroy() {
  LWPanelID id = id_;
  if (owned_ && id)
    if (LWPanelFuncs* f = getGlobal(); f && f->destroy) {
      if (getUserData()) setUserData(nullptr);
      f->destroy(id);
    }
  // A borrowed id is only forgotten here. The null also makes a second Destroy, such as the
  // destructor's after an explicit one, do nothing.
  id_ = nullptr;
}

int LWPanel::Open(int flags) const {
  LWPanelFuncs* f = getGlobal();
  return id_ && f && f->open ? f->open(id_, flags) : 0;
}

void LWPanel::Draw(DrMode mode) const {
  if (LWPanelFuncs* f = getGlobal(); id_ && f && f->draw) f->draw(id_, mode);
}

int LWPanel::getInt(int tag) const {
  PanelValue v{};
  if (LWPanelFuncs* f = getGlobal(); id_ && f && f->get) f->get(id_, tag, &v);
  // The zeroed v covers a skipped call, and a value of another type answers 0 instead of a misread
  // field.
  return v.type == hostapi::kValueInteger ? v.intValue : 0;
}

void LWPanel::setInt(int tag, int value) const {
  PanelValue v{};
  v.type = hostapi::kValueInteger;
  v.intValue = value;
  if (LWPanelFuncs* f = getGlobal(); id_ && f && f->set) f->set(id_, tag, &v);
}

void* LWPanel::getPointer(int tag) const {
  PanelValue v{};
  if (LWPanelFuncs* f = getGlobal(); id_ && f && f->get) f->get(id_, tag, &v);
  return v.type == hostapi::kValuePointer ? v.pointer : nullptr;
}

void LWPanel::setPointer(int tag, void* value) const {
  PanelValue v{};
  v.type = hostapi::kValuePointer;
  v.pointer = value;
  if (LWPanelFuncs* f = getGlobal(); id_ && f && f->set) f->set(id_, tag, &v);
}

LWControl* LWPanel::AddControl(const char* typeName, ControlDescription& desc, const char* label) const {
  LWPanelFuncs* f = getGlobal();
  return id_ && f && f->addControl ? f->addControl(id_, typeName, &desc, label) : nullptr;
}

void LWPanel::drawRGBBox(int r, int g, int b, int x, int y, int w, int h) const {
  LWPanelFuncs* f = getGlobal();
  if (id_ && f && f->drawFuncs && f->drawFuncs->drawRGBBox) f->drawFuncs->drawRGBBox(id_, r, g, b, x, y, w, h);
}

void LWPanel::drawRGBPixel(int r, int g, int b, int x, int y) const {
  LWPanelFuncs* f = getGlobal();
  if (id_ && f && f->drawFuncs && f->drawFuncs->drawRGBPixel) f->drawFuncs->drawRGBPixel(id_, r, g, b, x, y);
}

}  // namespace hkit
