// Classic host panels ("LWPanelServices"): one panel, the interface of its events, and
// the base of objects that own one. The static event callbacks find the handler again
// through the panel's user data and forward to its virtual operations; no exception
// crosses into the host.
#pragma once
#include <string>

#include "framework/CallbackGuard.h"
#include "framework/GlobalBase.h"
#include "hostapi/panels.h"

HKIT_GLOBAL_NAME(LWPanelFuncs, hostapi::kPanelGlobal);

namespace hkit {

class LWPanel : public GlobalBase<LWPanelFuncs> {
 public:
  // No panel yet.
  LWPanel() = default;
  // Creates a panel with this title and owns it (no panel when the host has no service).
  explicit LWPanel(std::string title);
  // Wraps a panel id the host handed to a callback; owns nothing.
  explicit LWPanel(LWPanelID id, bool owned = false) : id_(id), owned_(owned) {}
  LWPanel(const LWPanel&) = delete;
  LWPanel& operator=(const LWPanel&) = delete;
  // Destroys an owned panel.
  ~LWPanel() override;

  // Creates a new owned panel with this title; an owned panel held before is destroyed.
  void Create(std::string title);
  // Detaches an owned panel from its handler (clears its user data), destroys it and
  // forgets the id.
  void Destroy();

  LWPanelID getID() const { return id_; }
  bool isOwned() const { return owned_; }
  const std::string& getTitle() const { return title_; }

  // The host's open (hostapi::kOpen* flags); a blocking open answers 1 for OK. 0 without a panel.
  int Open(int flags) const;
  void Draw(DrMode mode) const;

  int getInt(int tag) const;
  void setInt(int tag, int value) const;
  void* getPointer(int tag) const;
  void setPointer(int tag, void* value) const;
  void* getUserData() const { return getPointer(hostapi::kPanelUserData); }
  void setUserData(void* data) const { setPointer(hostapi::kPanelUserData, data); }
  int getWidth() const { return getInt(hostapi::kPanelWidth); }
  int getHeight() const { return getInt(hostapi::kPanelHeight); }
  void setWidth(int w) const { setInt(hostapi::kPanelWidth, w); }
  void setHeight(int h) const { setInt(hostapi::kPanelHeight, h); }

  // Adds a control of the host's kind `typeName`; null without a panel.
  LWControl* AddControl(const char* typeName, ControlDescription& desc, const char* label) const;

  void drawRGBBox(int r, int g, int b, int x, int y, int w, int h) const;
  void drawRGBPixel(int r, int g, int b, int x, int y) const;

  // Makes `handler` the panel's user data and hands it all eight panel events.
  template <class T>
  void SetEventHandler(T* handler) const;

  // Host event callbacks over a handler type T (an LWPanelCallbacks); the user data is
  // the T. Without one they do nothing (the key callbacks answer 0).
  template <class T>
  static void cb_PanDraw(LWPanelID panel, void* data, DrMode mode);
  template <class T>
  static void cb_PanActivate(LWPanelID panel, void* data);
  template <class T>
  static void cb_PanOpen(LWPanelID panel, void* data);
  template <class T>
  static void cb_PanClose(LWPanelID panel, void* data);
  template <class T>
  static int cb_PanKeyDown(LWPanelID panel, void* data, unsigned short key);
  template <class T>
  static int cb_PanKeyUp(LWPanelID panel, void* data, unsigned short key);
  template <class T>
  static void cb_PanMouseButton(LWPanelID panel, void* data, int flags, int x, int y);
  template <class T>
  static void cb_PanMouseMove(LWPanelID panel, void* data, int flags, int x, int y);

 private:
  LWPanelID id_ = nullptr;
  bool owned_ = false;
  std::string title_;
};

// Panel events; the defaults do nothing (the key events answer 0: not handled).
class LWPanelCallbacks {
 public:
  virtual void panelDraw(const LWPanel&, DrMode) {}
  virtual void panelActivate(const LWPanel&) {}
  virtual void panelOpen(const LWPanel&) {}
  virtual void panelClose(const LWPanel&) {}
  virtual int panelKeyDown(const LWPanel&, unsigned short) { return 0; }
  virtual int panelKeyUp(const LWPanel&, unsigned short) { return 0; }
  virtual void panelMouseButton(const LWPanel&, int, int, int) {}
  virtual void panelMouseMove(const LWPanel&, int, int, int) {}

 protected:
  ~LWPanelCallbacks() = default;
};

// Owner of one classic panel; its destructor destroys an owned panel.
class LWPanelInterface : private LWPanelCallbacks {
 public:
  using LWPanelCallbacks::panelActivate;
  using LWPanelCallbacks::panelClose;
  using LWPanelCallbacks::panelDraw;
  using LWPanelCallbacks::panelKeyDown;
  using LWPanelCallbacks::panelKeyUp;
  using LWPanelCallbacks::panelMouseButton;
  using LWPanelCallbacks::panelMouseMove;
  using LWPanelCallbacks::panelOpen;

  LWPanelInterface() = default;
  virtual ~LWPanelInterface() = default;
  virtual int Options() { return 0; }

  LWPanel& getPanel() { return panel_; }
  const LWPanel& getPanel() const { return panel_; }

 protected:
  LWPanel panel_;
};

// ---- templates ----

template <class T>
void LWPanel::SetEventHandler(T* handler) const {
  setUserData(handler);
  setPointer(hostapi::kPanelDraw, reinterpret_cast<void*>(&cb_PanDraw<T>));
  setPointer(hostapi::kPanelActivate, reinterpret_cast<void*>(&cb_PanActivate<T>));
  setPointer(hostapi::kPanelOpen, reinterpret_cast<void*>(&cb_PanOpen<T>));
  setPointer(hostapi::kPanelClose, reinterpret_cast<void*>(&cb_PanClose<T>));
  setPointer(hostapi::kPanelKeyDown, reinterpret_cast<void*>(&cb_PanKeyDown<T>));
  setPointer(hostapi::kPanelKeyUp, reinterpret_cast<void*>(&cb_PanKeyUp<T>));
  setPointer(hostapi::kPanelMouseButton, reinterpret_cast<void*>(&cb_PanMouseButton<T>));
  setPointer(hostapi::kPanelMouseMove, reinterpret_cast<void*>(&cb_PanMouseMove<T>));
}

template <class T>
void LWPanel::cb_PanDraw(LWPanelID panel, void* data, DrMode mode) {
  if (!data) return;
  guardedQuery([&] { static_cast<T*>(data)->panelDraw(LWPanel(panel), mode); });
}

template <class T>
void LWPanel::cb_PanActivate(LWPanelID panel, void* data) {
  if (!data) return;
  guardedAction("LWPanel::Activate", [&] { static_cast<T*>(data)->panelActivate(LWPanel(panel)); });
}

template <class T>
void LWPanel::cb_PanOpen(LWPanelID panel, void* data) {
  if (!data) return;
  guardedAction("LWPanel::Open", [&] { static_cast<T*>(data)->panelOpen(LWPanel(panel)); });
}

template <class T>
void LWPanel::cb_PanClose(LWPanelID panel, void* data) {
  if (!data) return;
  guardedAction("LWPanel::Close", [&] { static_cast<T*>(data)->panelClose(LWPanel(panel)); });
}

template <class T>
int LWPanel::cb_PanKeyDown(LWPanelID panel, void* data, unsigned short key) {
  if (!data) return 0;
  return guardedAction("LWPanel::KeyDown", 0,
                       [&] { return static_cast<T*>(data)->panelKeyDown(LWPanel(panel), key); });
}

template <class T>
int LWPanel::cb_PanKeyUp(LWPanelID panel, void* data, unsigned short key) {
  if (!data) return 0;
  return guardedAction("LWPanel::KeyUp", 0,
                       [&] { return static_cast<T*>(data)->panelKeyUp(LWPanel(panel), key); });
}

template <class T>
void LWPanel::cb_PanMouseButton(LWPanelID panel, void* data, int flags, int x, int y) {
  if (!data) return;
  guardedAction("LWPanel::MouseButton",
                [&] { static_cast<T*>(data)->panelMouseButton(LWPanel(panel), flags, x, y); });
}

template <class T>
void LWPanel::cb_PanMouseMove(LWPanelID panel, void* data, int flags, int x, int y) {
  if (!data) return;
  guardedAction("LWPanel::MouseMove",
                [&] { static_cast<T*>(data)->panelMouseMove(LWPanel(panel), flags, x, y); });
}

}  // namespace hkit
