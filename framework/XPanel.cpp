/*
 * Wraps one host panel: Create, Destroy and Forget manage the id and its ownership, while the
 * other panel calls go through funcs(), which gives null without an id. Each host entry is tested
 * before it is called, so a missing one yields null, 0 or no action. The typed getters and setters
 * are casts over FormGet and FormSet.
 */
#include "framework/XPanel.h"

namespace hkit {

XPanel::~XPanel() { Destroy(); }

bool XPanel::Create(int type, const LWXPanelControl* controls, bool owned) {
  // Must come before id_ is overwritten, or the handle to an owned panel would be lost. A panel
  // that is not owned is merely forgotten.
  Destroy();
  LWXPanelFuncs* f = getGlobal();
  id_ = f && f->create ? f->create(type, controls) : nullptr;
  owned_ = owned;
  return id_ != nullptr;
}

void XPanel::Destroy() {
  // Local copies carry the id and ownership past the clearing below. A nested Destroy during the
  // host call then finds a null id and cannot destroy the panel twice.
  LWXPanelID id = id_;
  bool owned = owned_;
  // Forgotten first: the host's destroy notice may reach the owner during the call.
  id_ = nullptr;
  owned_ = false;
  if (owned && id)
    if (LWXPanelFuncs* f = getGlobal(); f && f->destroy) f->destroy(id);
}

void XPanel::Forget() {
  id_ = nullptr;
  owned_ = false;
}

void XPanel::Describe(const LWXPanelDataDesc* desc, XPanelGetFunc* get, XPanelSetFunc* set) const {
  if (LWXPanelFuncs* f = funcs(); f && f->describe) f->describe(id_, desc, get, set);
}

void XPanel::Hint(unsigned long id, const XPanelHintWord* hints) const {
  if (LWXPanelFuncs* f = funcs(); f && f->hint && hints) f->hint(id_, id, hints);
}

void* XPanel::GetUserData(unsigned long id) const {
  LWXPanelFuncs* f = funcs();
  return f && f->getData ? f->getData(id_, id) : nullptr;
}

void XPanel::SetUserData(unsigned long id, void* data) const {
  if (LWXPanelFuncs* f = funcs(); f && f->setData) f->setData(id_, id, data);
}

void XPanel::SetInstance(void* instance) const {
  if (LWXPanelFuncs* f = funcs(); f && f->viewInst) f->viewInst(id_, instance);
}

void XPanel::Refresh() const {
  if (LWXPanelFuncs* f = funcs(); f && f->viewRefresh) f->viewRefresh(id_);
}

int XPanel::Post() const {
  LWXPanelFuncs* f = funcs();
  return f && f->post ? f->post(id_) : 0;
}

int XPanel::Open() const {
  LWXPanelFuncs* f = funcs();
  return f && f->open ? f->open(id_) : 0;
}

void* XPanel::FormGet(unsigned long vid) const {
  LWXPanelFuncs* f = funcs();
  return f && f->formGet ? f->formGet(id_, vid) : nullptr;
}

void XPanel::FormSet(unsigned long vid, void* value) const {
  if (LWXPanelFuncs* f = funcs(); f && f->formSet) f->formSet(id_, vid, value);
}

int XPanel::getInt(unsigned long vid) const {
  // The cast is unchecked, so vid must name a control whose value is an int; getFloat likewise
  // needs a double and getString a terminated string.
  const int* p = static_cast<const int*>(FormGet(vid));
  return p ? *p : 0;
}

// Passes the address of the parameter, which is valid only until this call returns.
void XPanel::setInt(unsigned long vid, int value) const { FormSet(vid, &value); }

double XPanel::getFloat(unsigned long vid) const {
  const double* p = static_cast<const double*>(FormGet(vid));
  return p ? *p : 0.0;
}

void XPanel::setFloat(unsigned long vid, double value) const { FormSet(vid, &value); }

std::string XPanel::getString(unsigned long vid) const {
  const char* p = static_cast<const char*>(FormGet(vid));
  return p ? p : "";
}

void XPanel::setString(unsigned long vid, const std::string& value) const {
  // The cast only fits FormSet's untyped pointer; the text belongs to the caller's string.
  FormSet(vid, const_cast<char*>(value.c_str()));
}

LWXPDrawFuncs* XPanel::drawFuncs() const {
  // Uses getGlobal() rather than funcs(), so drawing functions are available even when no panel is
  // held.
  LWXPanelFuncs* f = getGlobal();
  return f ? f->drawFuncs : nullptr;
}

}  // namespace hkit
