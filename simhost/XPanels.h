// "LWXPanel": the host's table-driven panels. Every panel is kept with its control,
// data-description and hint tables, its instance and user data. The hints the system uses
// are interpreted far enough to answer what a control shows, whether it is on the panel,
// shown (groups, tabs, stacks) and enabled (enable maps), which controls a change
// refreshes (links), and which callbacks serve it (popups, buttons, popup commands,
// drawing, change and destroy notices). A test acts as the user through the module's own
// callbacks: sets values, presses buttons, picks popup rows, edits envelope controls
// through the parameter service, draws a control into a recorded drawing, answers a
// modal post with OK or Cancel, destroys a panel.
//
// Like a host and its user, the stand-in refuses what a user cannot do: acting on a
// control that is deleted, hidden (in a stack showing another member, or in a hidden
// container) or disabled, or picking a popup row past its count, throws UserCannot and
// is recorded in refusals(); a test that must do it anyway says so with
// Panel::bypassing(). Drawing past a control's area and an envelope control whose value
// is no parameter are faults it counts (outOfAreaDraws(), envelopeFaults()).
// Interface thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostapi/xpanel.h"
#include "simhost/Drawing.h"
#include "simhost/Host.h"
#include "simhost/Records.h"

namespace simhost {

// What a user cannot do on a panel (see above).
struct UserCannot : std::logic_error {
  using std::logic_error::logic_error;
};

class XPanels : public Service {
 public:
  // How a data type exchanges its value: int, double, three doubles, a text, or (for
  // envelope types, "...-env") the host parameter id as a pointer.
  enum class Kind { None, Int, Float, Float3, Text, Envelope };
  static Kind kindOf(const std::string& dataType);

  struct Value {
    Kind kind = Kind::None;
    bool present = false;  // the owner handed out a value (a null address gives none)
    int i = 0;
    double f[3] = {0, 0, 0};
    std::string text;
    void* envelope = nullptr;
  };

  // One hint as applied, after calls into other tables were expanded.
  struct Hint {
    unsigned long tag = 0;
    std::vector<void*> args;          // the fixed arguments
    std::vector<unsigned long> list;  // the id list, without its ending 0
    unsigned long code() const { return (tag >> 8) & 0xFFFF; }
    unsigned long word(std::size_t i) const;
  };

  struct Container {
    enum Type { Group, Tabs, Stack };
    Type type = Group;
    unsigned long selector = 0;  // stacks
    const int* map = nullptr;    // stacks; null: the selector value picks the member
    std::vector<unsigned long> members;
  };

  struct Enable {
    unsigned long controller = 0;
    std::string message;
    const int* map = nullptr;
    std::vector<unsigned long> members;
  };

  struct Panel {
    struct ControlRow {
      unsigned long cid;
      std::string label, ctrlClass;
    };
    struct DataRow {
      unsigned long vid;
      std::string name, dataType;
    };
    struct Area {
      Panel* panel;
      unsigned long cid;
    };

    int type = 0;  // hostapi::kViewPanel or hostapi::kFormPanel
    std::vector<ControlRow> controls;
    std::vector<DataRow> data;
    XPanelGetFunc* get = nullptr;
    XPanelSetFunc* set = nullptr;
    void* instance = nullptr;
    std::map<unsigned long, void*> userData;  // id 0: the panel's
    std::map<unsigned long, Value> form;      // values of a form panel

    std::vector<Hint> hints;
    std::map<unsigned long, std::string> labels;
    std::set<unsigned long> deleted;
    std::map<unsigned long, std::vector<unsigned long>> links;
    std::map<unsigned long, const char* const*> strings;
    std::map<unsigned long, XPanelButtonFunc*> buttons;
    std::map<unsigned long, XPanelPopCommandFunc*> popCommands;
    std::map<unsigned long, std::pair<XPanelPopCountFunc*, XPanelPopNameFunc*>> popFuncs;
    std::map<unsigned long, XPanelDrawFunc*> drawFuncs;
    std::map<unsigned long, Container> containers;
    std::vector<Enable> enables;
    std::vector<unsigned long> order;
    XPanelChangeFunc* changeNotify = nullptr;
    XPanelDestroyFunc* destroyNotify = nullptr;

    bool isOpen = false;
    int opens = 0, posts = 0, refreshes = 0;
    bool destroyed = false;
    std::map<unsigned long, Drawing> drawings;
    std::map<unsigned long, std::unique_ptr<Area>> areas;
    // What the last user action did: the refresh code its value store answered and the
    // controls its links refreshed.
    int lastRefreshCode = 0;
    std::vector<unsigned long> lastRefreshed;

    LWXPanelID id() { return reinterpret_cast<LWXPanelID>(this); }
    std::string title() const { return label(0); }
    // The user closes a non-modal panel: it is hidden, not destroyed; the module may
    // open it again.
    void close() { isOpen = false; }

    // ---- what the panel shows ----
    const ControlRow* controlRow(unsigned long id) const;
    const DataRow* dataRow(unsigned long id) const;
    // A control row or a container a hint built.
    bool known(unsigned long id) const;
    // Known, not deleted, and inside no deleted container (a deleted container takes its
    // members with it).
    bool exists(unsigned long id) const;
    // On the panel and, inside stacks, the member the stack's selector shows.
    bool visible(unsigned long id) const;
    // On the panel and allowed by every enable hint over it and over its containers.
    bool enabled(unsigned long id) const;
    // The message of the first enable hint that disables the control; empty otherwise.
    std::string disabledMessage(unsigned long id) const;
    std::string label(unsigned long id) const;
    std::string controlClass(unsigned long id) const;
    // The value read through the instance's get callback (view) or the form.
    Value value(unsigned long id) const;
    int intValue(unsigned long id) const { return value(id).i; }
    // The value as text: a popup's row text, an integer, "%g" floats, a text.
    std::string shows(unsigned long id) const;
    std::vector<std::string> popupRows(unsigned long id) const;
    // Containers holding the id, and the members of a container.
    std::vector<unsigned long> containersOf(unsigned long id) const;
    std::vector<unsigned long> members(unsigned long container) const;
    // The member a stack shows now; 0 when none.
    unsigned long shownMember(unsigned long stack) const;
    // Labels of the tabs of a tab set.
    std::vector<std::string> tabs(unsigned long tabSet) const;
    // Controls whose links name `id`: refreshed when it changes.
    std::vector<unsigned long> refreshedBy(unsigned long id) const;
    // Hints of one code naming `id` as their first argument.
    std::vector<const Hint*> hintsFor(unsigned long code, unsigned long id) const;
    void* userDataOf(unsigned long id) const;

    // ---- acting as the user ----
    // Each stores through the set callback (view) or into the form, then the change
    // notice (value event), then the links; answers the refresh code.
    int setValue(unsigned long id, const Value& v);
    // An envelope control: the value typed into its parameter through the parameter
    // service, then the set callback with the parameter id, the change notice and the
    // links, as a host sends them. A value that is no parameter is refused.
    int setEnvelope(unsigned long id, double x, double y = 0, double z = 0);
    int setInt(unsigned long id, int v);
    int setFloat(unsigned long id, double v);
    int setFloat3(unsigned long id, double x, double y, double z);
    int setText(unsigned long id, const std::string& text);
    // A popup row: the value of a choice popup, or the command of a command popup.
    void pickRow(unsigned long id, int row);
    // A button: its button callback, then the change notice (hit event).
    void press(unsigned long id);
    // Calls the control's draw callback into a fresh drawing of that size.
    const Drawing& draw(unsigned long id, int width, int height);
    // The host reads every value, as at a redraw.
    void readAll() const;
    // A test's look at the panel each time the host is about to read every value (a
    // redraw, a refresh): what the instance and user data are then.
    std::function<void(const Panel&)> onReadAll;
    // A whole redraw, as when the panel or the classic panel holding it is drawn: every
    // value read, then every shown control with a draw callback drawn at kAreaWidth x
    // kAreaHeight.
    void redraw();
    static constexpr int kAreaWidth = 300;
    static constexpr int kAreaHeight = 60;

    // Rows a popup offers: its string list, or its count callback; -1 when the panel
    // does not know (a choice popup that takes any integer).
    int popupRowCount(unsigned long id) const;
    // Runs f with the user's limits lifted: for a test that must act on a control a user
    // could not reach.
    template <class F>
    decltype(auto) bypassing(F&& f) {
      struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
      } restore{strict_, strict_};
      strict_ = false;
      return f();
    }

   private:
    // The change notice and the links after a value was stored; answers `code`.
    int notifyStored(unsigned long id, int code);
    // Throws UserCannot (and records it) unless the user can reach the control.
    void requireUser(unsigned long id, const char* action) const;
    bool strict_ = true;
  };

  // A user session on a posted panel: acts on it and answers 1 (OK) or 0 (Cancel).
  using Session = std::function<int(Panel&)>;

  explicit XPanels(Host& host);
  ~XPanels() override;

  void scriptSession(Session session) { script_.add(std::move(session)); }
  // Answer of a post without a scripted session (0, Cancel, unless set).
  void setUnscriptedAnswer(int answer) { script_.setFallback(answer); }
  int unscriptedPosts() const { return script_.unscripted(); }
  std::size_t pendingSessions() const { return script_.pending(); }

  std::vector<Panel*> live() { return panels_.live(); }
  // Every panel made, destroyed ones included, in creation order.
  std::vector<Panel*> all() { return panels_.all(); }
  Panel* latest() { return panels_.latest(); }
  Panel* find(LWXPanelID id) { return panels_.find(id); }
  // The host destroys a panel (the user closed it, the host went): the destroy notice
  // with the panel's user data, then the panel is gone.
  void hostDestroy(LWXPanelID id);
  // Calls that named a panel this host never made or had destroyed.
  int staleCalls() const { return stale_; }
  // What the user could not do, in order (see above).
  const std::vector<std::string>& refusals() const { return refusals_; }
  // Draw calls past their control's area, over every panel and draw.
  int outOfAreaDraws() const { return outOfArea_; }
  // Envelope controls whose value was no parameter of this host, as "panel/id" texts.
  const std::vector<std::string>& envelopeFaults() const { return envelopeFaults_; }
  int destroyNotices() const { return destroyNotices_; }

 private:
  static XPanels* self();
  Panel* livePanel(LWXPanelID id);
  void applyHints(Panel& p, const XPanelHintWord* hints, int depth);
  void interpret(Panel& p, const Hint& h);
  void destroyPanel(Panel& p);

  static LWXPanelID create(int type, const LWXPanelControl* controls);
  static void destroy(LWXPanelID);
  static void describe(LWXPanelID, const LWXPanelDataDesc*, XPanelGetFunc*, XPanelSetFunc*);
  static void hint(LWXPanelID, unsigned long id, const XPanelHintWord* hints);
  static void* getData(LWXPanelID, unsigned long id);
  static void setData(LWXPanelID, unsigned long id, void* data);
  static void* formGet(LWXPanelID, unsigned long vid);
  static void formSet(LWXPanelID, unsigned long vid, void* value);
  static void viewInst(LWXPanelID, void* inst);
  static void viewRefresh(LWXPanelID);
  static int post(LWXPanelID);
  static int open(LWXPanelID);

  static void drawRGBPixel(XPanelDrawRegion, int, int, int, int, int);
  static void drawBox(XPanelDrawRegion, int, int, int, int, int);
  static void drawRGBBox(XPanelDrawRegion, int, int, int, int, int, int, int);
  static int textWidth(XPanelDrawRegion, const char*);
  static int textHeight(XPanelDrawRegion, const char*);
  static void drawText(XPanelDrawRegion, const char*, int, int, int);
  static Drawing* areaDrawing(XPanelDrawRegion area);

  RecordList<Panel> panels_;
  SessionScript<Panel> script_;
  int stale_ = 0;
  int destroyNotices_ = 0;
  int outOfArea_ = 0;
  std::vector<std::string> refusals_;
  std::vector<std::string> envelopeFaults_;
};

}  // namespace simhost
