// One host XPanel ("LWXPanel") and whether this object owns it. An owned panel is
// destroyed with the object; a temporary non-owning XPanel wraps a panel id that the host
// hands to a callback.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/xpanel.h"

HKIT_GLOBAL_NAME(LWXPanelFuncs, hostapi::kXPanelGlobal);

namespace hkit {

// Holder of "LWXPanel"; nothing else.
class XPanelFuncs : public GlobalBase<LWXPanelFuncs> {};

class XPanel : private XPanelFuncs {
 public:
  XPanel() = default;
  explicit XPanel(LWXPanelID id, bool owned = false) : id_(id), owned_(owned) {}
  XPanel(const XPanel&) = delete;
  XPanel& operator=(const XPanel&) = delete;
  // Destroys the panel through the host when owned, then clears the id.
  ~XPanel() override;

  // Creates a panel of the kind (hostapi::kViewPanel, hostapi::kFormPanel) from the control table; an owned
  // panel held before is destroyed first. False when the host made none.
  bool Create(int type, const LWXPanelControl* controls, bool owned = true);
  // Destroys an owned panel; forgets the id either way.
  void Destroy();
  // Forgets the panel without destroying it: id null, owned false.
  void Forget();

  LWXPanelID getID() const { return id_; }
  bool isOwned() const { return owned_; }
  void setOwned(bool owned) { owned_ = owned; }
  explicit operator bool() const { return id_ != nullptr; }

  // The host's functions on this panel; each does nothing (or answers null, 0) without a
  // panel or without the service.
  void Describe(const LWXPanelDataDesc* desc, XPanelGetFunc* get, XPanelSetFunc* set) const;
  void Hint(unsigned long id, const XPanelHintWord* hints) const;
  void* GetUserData(unsigned long id) const;
  void SetUserData(unsigned long id, void* data) const;
  void SetInstance(void* instance) const;
  void Refresh() const;
  // Modal: 1 OK, 0 Cancel.
  int Post() const;
  // Non-modal.
  int Open() const;

  // Values of a form panel.
  void* FormGet(unsigned long vid) const;
  void FormSet(unsigned long vid, void* value) const;
  int getInt(unsigned long vid) const;
  void setInt(unsigned long vid, int value) const;
  double getFloat(unsigned long vid) const;
  void setFloat(unsigned long vid, double value) const;
  std::string getString(unsigned long vid) const;
  void setString(unsigned long vid, const std::string& value) const;

  // The host's drawing functions for control areas; null without the service.
  LWXPDrawFuncs* drawFuncs() const;

 private:
  LWXPanelFuncs* funcs() const { return id_ ? getGlobal() : nullptr; }

  LWXPanelID id_ = nullptr;
  bool owned_ = false;
};

}  // namespace hkit
