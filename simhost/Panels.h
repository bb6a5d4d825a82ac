// "LWPanelServices": classic panels kept with their controls (kind, label, geometry,
// value, user data, callbacks), laid out top to bottom by this host, drawn into a
// recorded drawing, and opened either non-modally or blocking. A blocking open runs the
// next session the test scripted, acting as the user through the module's own callbacks,
// and answers OK or Cancel. Interface thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/panels.h"
#include "simhost/Drawing.h"
#include "simhost/Host.h"
#include "simhost/Records.h"

namespace simhost {

class Panels : public Service {
 public:
  struct Panel;

  struct Control {
    LWControl api{};  // what the module holds; `priv` points back here
    Panel* panel = nullptr;
    std::string typeName;
    std::string label;
    int type = 0;  // hostapi::k*Control
    ControlDescription desc{};
    std::vector<std::string> lines;  // of a text control
    int x = 0, y = 0, w = 0, h = 0;
    int value = 0;
    void* userData = nullptr;
    ControlEventFunc* event = nullptr;
    ControlDrawFunc* userDraw = nullptr;
    bool ghosted = false;  // drawn ghosted by the module's last draw request
    int drawRequests = 0;

    LWControl* id() { return &api; }
    // Active (drawable) area: the control less its border.
    int hotX() const;
    int hotY() const;
    int hotW() const;
    int hotH() const;
    // Rows of a list box or popup, through the module's count and name callbacks.
    int rowCount() const;
    std::string row(int index) const;
    std::vector<std::string> rows() const;
    // Multi-column list: header (row -1), the rows, and the column widths up to the first 0.
    std::vector<int> columnWidths() const;
    std::vector<std::string> cells(int row) const;
    LWXPanelID xpanel() const { return type == hostapi::kXPanelControl ? desc.xpanel.xpanel : nullptr; }
  };

  struct Panel {
    std::string title;
    int x = 0, y = 0, w = 0, h = 0;
    bool sizeSet = false;  // the module set the width or height itself
    void* userData = nullptr;
    PanelDrawFunc* onDraw = nullptr;
    PanelEventFunc *onActivate = nullptr, *onOpen = nullptr, *onClose = nullptr;
    PanelKeyFunc *onKeyDown = nullptr, *onKeyUp = nullptr;
    PanelMouseFunc *onMouseButton = nullptr, *onMouseMove = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    Drawing drawing;
    bool isOpen = false;
    int openFlags = 0;
    int opens = 0;
    int raises = 0;  // opens of the panel while it was open: brought to the front
    int drawRequests = 0;  // panel draws the module asked for
    DrMode lastDrawMode = hostapi::kDrawRender;
    bool destroyed = false;
    bool rendering = false;
    const Control* drawingControl = nullptr;  // whose draw callback runs now

    LWPanelID id() { return reinterpret_cast<LWPanelID>(this); }
    // The first control with that label; throws when there is none.
    Control& control(const std::string& label);
    Control& control(std::size_t index) { return *controls.at(index); }

    // Acting as the user. Each goes through the module's callbacks as the host would.
    // Like a user, a test cannot act on a panel that is not open (keys and the mouse
    // included) or on a ghosted control, nor pick a row past a list's or popup's rows:
    // these throw UserCannot.
    void select(Control& c, int value);  // list row or popup entry: value, then the event
    void click(Control& c);              // button: the event
    int key(unsigned short code);        // key down (its answer) and key up
    void mouse(int flags, int x, int y);
    // Closes a non-blocking panel: the close callback.
    void close();
    // Draws the panel as the host would: the panel's draw callback, then each control's.
    void render(DrMode mode = hostapi::kDrawRender);
    // Recomputes the panel size from the controls unless the module set it.
    void fit();

   private:
    void requireUser(const Control& c, const char* action) const;
    void requireOpen(const char* action) const;
  };

  // A user session: acts on the panel and answers 1 (OK) or 0 (Cancel).
  using Session = std::function<int(Panel&)>;

  explicit Panels(Host& host);
  ~Panels() override;

  // Sessions for the next blocking opens, in order.
  void scriptSession(Session session) { script_.add(std::move(session)); }
  // Answer of a blocking open without a scripted session (0, Cancel, unless set).
  void setUnscriptedAnswer(int answer) { script_.setFallback(answer); }
  int unscriptedOpens() const { return script_.unscripted(); }
  std::size_t pendingSessions() const { return script_.pending(); }

  std::vector<Panel*> live() { return panels_.live(); }
  // Every panel made, destroyed ones included, in creation order.
  std::vector<Panel*> all() { return panels_.all(); }
  Panel* latest() { return panels_.latest(); }
  // The latest live panel with that title.
  Panel* find(const std::string& title);
  Panel* find(LWPanelID id) { return panels_.find(id); }
  // Calls that named a panel or control this host never made or had destroyed.
  int staleCalls() const { return stale_; }
  // Panels destroyed while their user data still named a handler: a host event during
  // the destruction would reach a half-destroyed owner.
  int destroyedAttached() const { return destroyedAttached_; }
  // Draw calls past the active area of the control being drawn (or past the panel).
  int outOfAreaDraws() const { return outOfArea_; }

  // Layout of this host.
  static constexpr int kMargin = 10;
  static constexpr int kGap = 4;
  static constexpr int kRowHeight = 15;
  static constexpr int kControlHeight = 20;

 private:
  static Panels* self();
  Panel* livePanel(LWPanelID id);
  Control* liveControl(LWControl* c);

  static LWPanelID create(const char* title);
  static void destroy(LWPanelID);
  static int open(LWPanelID, int flags);
  static void draw(LWPanelID, DrMode);
  static void get(LWPanelID, int tag, PanelValue*);
  static void set(LWPanelID, int tag, PanelValue*);
  static LWControl* addControl(LWPanelID, const char* typeName, ControlDescription*, const char* label);
  static void ctlDraw(LWControl*, DrMode);
  static void ctlGet(LWControl*, int tag, PanelValue*);
  static void ctlSet(LWControl*, int tag, PanelValue*);
  static void drawRGBPixel(LWPanelID, int, int, int, int, int);
  void checkArea(const Panel& p, int x, int y, int w, int h);
  static void drawRGBBox(LWPanelID, int, int, int, int, int, int, int);

  RecordList<Panel> panels_;
  SessionScript<Panel> script_;
  int stale_ = 0;
  int destroyedAttached_ = 0;
  int outOfArea_ = 0;
};

}  // namespace simhost
