/*
 * Drives the hkit panel classes against a simulated host and checks both what the host records and
 * what the handlers receive. A test builds a panel through hkit, finds the host's record of it by
 * panel id and then plays the user on that record. Events travel back through static callbacks,
 * which find the handler through user data and turn its exceptions into neutral answers. A
 * blocking panel is played by a session that must be registered before Open, and the session hands
 * its findings out through captured variables.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/AboutPanel.h"
#include "framework/LWPanel.h"
#include "framework/LightWave.h"
#include "framework/LogPanel.h"
#include "framework/PanelControl.h"
#include "framework/PanelControlAdaptor.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Panels.h"
#include "simhost/XPanels.h"

namespace {

class ClassicPanel : public ::testing::Test {
 protected:
  // Points the framework's global lookup at the simulated host before the test body creates its
  // first panel.
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
  // Initialised from host, so it must stay declared after it.
  simhost::Panels& panels = host.service<simhost::Panels>();
};

LWControl* addButton(const hkit::LWPanel& p, const char* label, int width) {
  // The braces zero the whole description, so fields not set here are 0 or null.
  ControlDescription d{};
  d.type = hostapi::kButtonControl;
  d.button.width = width;
  return p.AddControl("ButtonControl", d, label);
}

TEST_F(ClassicPanel, OwnedPanelIsDestroyedWithItsObjectTemporaryWrapperIsNot) {
  // Kept outside the block so that the host's record can still be looked up once the owning object
  // is gone.
  LWPanelID id = nullptr;
  {
    hkit::LWPanel owned("Owned");
    id = owned.getID();
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(owned.isOwned());
    EXPECT_EQ(panels.find(id)->title, "Owned");
    { hkit::LWPanel wrapper(id); }
    // The wrapper built from the bare id has ended by now. Had it owned the panel, the flag would
    // already be set and owned would be left with a dead id.
    EXPECT_FALSE(panels.find(id)->destroyed);
  }
  EXPECT_TRUE(panels.find(id)->destroyed);
  EXPECT_EQ(panels.staleCalls(), 0);
}

TEST_F(ClassicPanel, MoveRightOfPlacesAfterTheOtherControlAtItsHeight) {
  hkit::LWPanel p("Layout");
  hkit::PanelControl other(addButton(p, "Other", 100));
  hkit::PanelControl me(addButton(p, "Me", 50));
  other.setX(10);
  other.setY(37);
  me.MoveRightOf(other, 4);
  // 10 + 100 + 4: the other control's x, its width and the gap. The moved control's own width of
  // 50 plays no part.
  EXPECT_EQ(me.getX(), 114);
  EXPECT_EQ(me.getY(), 37);
}

// A handler that records the panel events it gets.
struct Handler : hkit::LWPanelInterface, hkit::LWPanelControlCallBacks, hkit::LWPanelListCallBacks,
                 hkit::LWPanelMultiListControlCallBacks {
  int opens = 0, closes = 0, events = 0;
  unsigned short lastKey = 0;
  // Two separate switches, one for key events and one for the count and text callbacks, so either
  // path can be made to fail.
  bool throwOnKey = false, throwOnRows = false;
  LWControl* lastEvent = nullptr;

  void panelOpen(const hkit::LWPanel&) override { ++opens; }
  void panelClose(const hkit::LWPanel&) override { ++closes; }
  int panelKeyDown(const hkit::LWPanel&, unsigned short key) override {
    if (throwOnKey) throw std::runtime_error("key trouble");
    lastKey = key;
    // Arrow up alone answers 1, which lets a test tell an answer passed through from the neutral
    // 0.
    return key == hostapi::kKeyArrowUp ? 1 : 0;
  }
  void controlEvent(hkit::PanelControl& c) override {
    ++events;
    // Keeps the host's control pointer and not the wrapper, so it can be compared with what
    // AddControl returned.
    lastEvent = c.getControl();
  }
  int controlCount(hkit::PanelControl&) override {
    if (throwOnRows) throw std::runtime_error("rows");
    return 2;
  }
  const char* controlName(hkit::PanelControl&, int index) override {
    if (throwOnRows) throw std::out_of_range("row");
    return index == 0 ? "first" : "second";
  }
  const char* controlMultiListName(hkit::PanelControl&, int row, int column) override {
    if (throwOnRows) throw std::out_of_range("cell");
    // The text is kept in a member because the returned pointer must outlive this call. The next
    // call overwrites it, so a caller has to copy each cell before asking for another.
    cell = std::to_string(row) + ":" + std::to_string(column);
    return cell.c_str();
  }
  // A width of 0 ends the columns: 0 and 1 answer 40 and column 2 answers 0, which makes two
  // columns.
  int controlMultiListColumnWidth(hkit::PanelControl&, int column) override { return column < 2 ? 40 : 0; }
  std::string cell;
};

using Adaptor = hkit::PanelControlAdaptor<Handler>;

TEST_F(ClassicPanel, EventsReachTheHandlerThroughThePanelUserData) {
  Handler h;
  h.getPanel().Create("Events");
  // The panel has to exist before the handler can be attached to it, so Create comes first.
  h.getPanel().SetEventHandler(&h);
  ControlDescription d{};
  d.type = hostapi::kMultiListControl;
  d.multiList.width = 200;
  d.multiList.visibleRows = 5;
  d.multiList.name = &Adaptor::cb_MultiListName;
  d.multiList.count = &Adaptor::cb_Count;
  d.multiList.columnWidth = &Adaptor::cb_MultiListColumnWidth;
  LWControl* list = h.getPanel().AddControl("MultiListBoxControl", d, "Queue");
  hkit::PanelControl(list).setUserData(list);
  // The event callback is set after creation as an untyped pointer, while the list callbacks above
  // are part of the description. The cast drops the type check, so the function's signature must
  // be right.
  hkit::PanelControl(list).setPointer(hostapi::kControlEvent, reinterpret_cast<void*>(&Adaptor::cb_Event));

  simhost::Panels::Panel* p = panels.find(h.getPanel().getID());
  ASSERT_NE(p, nullptr);
  // Without the blocking flag Open returns at once and leaves the panel open, so the test can play
  // the user directly and needs no session.
  EXPECT_EQ(h.getPanel().Open(hostapi::kOpenFramed | hostapi::kOpenNoButtons), 1);  // not blocking
  EXPECT_TRUE(p->isOpen);
  EXPECT_EQ(h.opens, 1);

  simhost::Panels::Control& c = p->control("Queue");
  EXPECT_EQ(c.columnWidths(), (std::vector<int>{40, 40}));
  // Row -1 reaches the handler unchanged, and there is one cell for each of the two columns.
  EXPECT_EQ(c.cells(-1), (std::vector<std::string>{"-1:0", "-1:1"}));
  EXPECT_EQ(c.rowCount(), 2);
  p->select(c, 1);
  EXPECT_EQ(h.events, 1);
  EXPECT_EQ(h.lastEvent, list);
  // The selection is also stored as the control's value, not just reported as an event.
  EXPECT_EQ(hkit::PanelControl(list).getValue(), 1);

  EXPECT_EQ(p->key(hostapi::kKeyArrowUp), 1);
  // A 0 does not mean that the key was lost: the next check shows that Home arrived.
  EXPECT_EQ(p->key(hostapi::kKeyHome), 0);
  EXPECT_EQ(h.lastKey, hostapi::kKeyHome);
  p->close();
  EXPECT_EQ(h.closes, 1);
  // A closed panel takes no keys and no mouse, as the user cannot reach it.
  EXPECT_THROW(p->key(hostapi::kKeyEnd), simhost::UserCannot);
  EXPECT_THROW(p->mouse(1, 2, 3), simhost::UserCannot);
  // Still Home, so the refused End key did not get through to the handler.
  EXPECT_EQ(h.lastKey, hostapi::kKeyHome);
}

TEST_F(ClassicPanel, DrawActivateAndMouseEventsReachTheHandlerWithTheirArguments) {
  // Overrides just the four events under test. The others fall to the defaults of the base class.
  struct Recorder : hkit::LWPanelInterface {
    std::vector<std::string> seen;
    // The id is recorded, not the address of the parameter, because the wrapper passed in does not
    // outlive the call.
    LWPanelID panel = nullptr;
    void panelDraw(const hkit::LWPanel& p, DrMode mode) override {
      panel = p.getID();
      seen.push_back("draw " + std::to_string(mode));
    }
    void panelActivate(const hkit::LWPanel&) override { seen.push_back("activate"); }
    void panelMouseButton(const hkit::LWPanel&, int flags, int x, int y) override {
      seen.push_back("button " + std::to_string(flags) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void panelMouseMove(const hkit::LWPanel&, int flags, int x, int y) override {
      seen.push_back("move " + std::to_string(flags) + " " + std::to_string(x) + " " + std::to_string(y));
    }
  } r;
  r.getPanel().Create("Recorder");
  r.getPanel().SetEventHandler(&r);
  EXPECT_EQ(r.getPanel().Open(hostapi::kOpenFramed), 1);
  simhost::Panels::Panel* p = panels.find(r.getPanel().getID());
  ASSERT_NE(p, nullptr);
  // One mouse action gives two events, a button and then a move, with the same flags and position.
  p->mouse(2, 30, 40);
  r.getPanel().Draw(hostapi::kDrawRefresh);
  // The first two entries come from Open, which activates the panel and draws it with mode 1. The
  // explicit refresh arrives last with mode 3.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"activate", "draw 1", "button 2 30 40", "move 2 30 40", "draw 3"}));
  EXPECT_EQ(r.panel, r.getPanel().getID());  // the temporary wrapper names the same panel
  EXPECT_FALSE(p->destroyed);

  // Without user data every panel event does nothing.
  hkit::LWPanel::cb_PanDraw<Recorder>(p->id(), nullptr, hostapi::kDrawRender);
  hkit::LWPanel::cb_PanActivate<Recorder>(p->id(), nullptr);
  hkit::LWPanel::cb_PanOpen<Recorder>(p->id(), nullptr);
  hkit::LWPanel::cb_PanClose<Recorder>(p->id(), nullptr);
  EXPECT_EQ(hkit::LWPanel::cb_PanKeyUp<Recorder>(p->id(), nullptr, hostapi::kKeyArrowUp), 0);
  hkit::LWPanel::cb_PanMouseButton<Recorder>(p->id(), nullptr, 1, 2, 3);
  hkit::LWPanel::cb_PanMouseMove<Recorder>(p->id(), nullptr, 1, 2, 3);
  // Still the five entries from before, so none of the calls without user data was recorded.
  EXPECT_EQ(r.seen.size(), 5u);
}

TEST_F(ClassicPanel, CallbacksWithoutHandlerOrWithAThrowingOneGiveNeutralValues) {
  // No user data on the panel: nothing is forwarded.
  hkit::LWPanel bare("Bare");
  LWControl* ctl = addButton(bare, "B", 20);
  EXPECT_EQ(Adaptor::cb_Count(ctl), 0);
  // The neutral text is an empty string and not null, so it can be read without a check.
  EXPECT_STREQ(Adaptor::cb_Name(ctl, 0), "");
  EXPECT_STREQ(Adaptor::cb_MultiListName(ctl, 0, 0), "");
  EXPECT_EQ(Adaptor::cb_MultiListColumnWidth(ctl, 0), 0);
  EXPECT_EQ(Adaptor::cb_Count(nullptr), 0);
  // Nothing to compare here: the event must simply return although no handler is attached.
  Adaptor::cb_Event(ctl, ctl);
  EXPECT_EQ(hkit::LWPanel::cb_PanKeyDown<Handler>(bare.getID(), nullptr, hostapi::kKeyArrowUp), 0);

  // A handler that throws: counts and names answer 0 and "", a key event answers 0 and
  // the error box tells the user.
  Handler h;
  h.throwOnRows = h.throwOnKey = true;
  h.getPanel().Create("Throws");
  h.getPanel().SetEventHandler(&h);
  LWControl* c = addButton(h.getPanel(), "C", 20);
  EXPECT_EQ(Adaptor::cb_Count(c), 0);
  // This handler does not override throwing in one place only: the single-column name, the cell
  // text and the count each throw, and each is caught in its own callback.
  EXPECT_STREQ(Adaptor::cb_Name(c, 3), "");
  EXPECT_STREQ(Adaptor::cb_MultiListName(c, 0, 0), "");
  auto& messages = host.service<simhost::Messages>();
  // Drops what the earlier callbacks may have reported, so that the single error counted below
  // belongs to the key event.
  messages.clear();
  EXPECT_EQ(hkit::LWPanel::cb_PanKeyDown<Handler>(h.getPanel().getID(), &h, hostapi::kKeyArrowUp), 0);
  auto errors = messages.ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "An exception occured in LWPanel::KeyDown():");
  // The second line carries the exception's own text, the first names the callback that caught it.
  EXPECT_EQ(errors[0].line2, "key trouble");
}

TEST_F(ClassicPanel, LogPanelListsItsLinesInABlockingFramedPanel) {
  hkit::LogPanel log("zantoMap Converter", 600, 20);
  log.push_back("a.png -> a.exr : Successful");
  log.push_back("b.png -> b.exr Aborted by the user");
  std::vector<std::string> seen;
  int flags = 0;
  // Open does not return until the panel is closed, so the session is registered first and copies
  // out what it sees while the panel is up.
  panels.scriptSession([&](simhost::Panels::Panel& p) {
    flags = p.openFlags;
    seen = p.control("Log Messages").rows();
    return 1;
  });
  log.Open("Log Messages");
  EXPECT_EQ(flags, hostapi::kOpenBlocking | hostapi::kOpenFramed);
  // The log panel is itself the sequence of its lines, so the rows shown can be compared with its
  // own range.
  EXPECT_EQ(seen, (std::vector<std::string>(log.begin(), log.end())));
  simhost::Panels::Panel* p = panels.find(log.getID());
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->isOpen);
  const simhost::Panels::Control& list = p->control("Log Messages");
  EXPECT_EQ(list.desc.listBox.width, 600);
  EXPECT_EQ(list.desc.listBox.visibleRows, 20);

  hkit::PanelControl pc(log.getListControl());
  // With two lines the valid indices are 0 and 1, so this tries one past the end and the next call
  // one before the start.
  EXPECT_THROW(log.controlName(pc, 2), std::out_of_range);
  EXPECT_THROW(log.controlName(pc, -1), std::out_of_range);
  // The host callback never lets it through.
  EXPECT_STREQ(hkit::PanelControlAdaptor<hkit::LogPanel>::cb_Name(log.getListControl(), 2), "");
}

TEST_F(ClassicPanel, EmptyLogPanelOpensWithAnEmptyList) {
  hkit::LogPanel log("Log", 600, 20);
  // Starts at -1 so that a session that never ran cannot pass for an empty list, which gives 0.
  int rows = -1;
  panels.scriptSession([&](simhost::Panels::Panel& p) {
    rows = p.control("Lines").rowCount();
    return 0;
  });
  log.Open("Lines");
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(panels.unscriptedOpens(), 0);
}

TEST_F(ClassicPanel, AboutPanelWithoutPictureHasNoCanvasAndDrawsNothing) {
  // The null pointer ends the list. No count is passed to the panel, so leaving it out would let
  // the reader run past the array.
  const char* lines[] = {"Image: a.exr", "Size: 2 x 2 Pixels", nullptr};
  hkit::AboutPanel about("zantoMap: Image information", lines, nullptr, 0, 0);
  EXPECT_EQ(about.getCanvas(), nullptr);
  EXPECT_EQ(about.Open(), 0);  // unscripted: Cancel
  simhost::Panels::Panel* p = panels.find(about.getID());
  ASSERT_NE(p, nullptr);
  // An ASSERT, because the lines below index the first control.
  ASSERT_EQ(p->controls.size(), 1u);
  EXPECT_EQ(p->controls[0]->type, hostapi::kTextControl);
  EXPECT_EQ(p->controls[0]->lines, (std::vector<std::string>{"Image: a.exr", "Size: 2 x 2 Pixels"}));
  // Blocking but without the framed flag, unlike the log panel.
  EXPECT_EQ(p->openFlags, hostapi::kOpenBlocking);
  EXPECT_TRUE(p->drawing.ops().empty());
}

TEST_F(ClassicPanel, AboutPanelDrawsThePictureBottomRowFirstInBlueGreenRed) {
  // Stored bottom row first: row 0 of the store is the bottom screen row.
  const unsigned char picture[] = {
      1,  2,  3,  4,  5,  6,   // bottom row: (3,2,1) (6,5,4)
      11, 12, 13, 14, 15, 16,  // top row: (13,12,11) (16,15,14)
  };
  const char* lines[] = {"zantoMap", nullptr};
  // Two by two pixels at three bytes each: a row takes 6 bytes with no padding, 12 in total.
  hkit::AboutPanel about("About", lines, picture, 2, 2);
  ASSERT_NE(about.getCanvas(), nullptr);
  panels.scriptSession([](simhost::Panels::Panel&) { return 1; });
  EXPECT_EQ(about.Open(), 1);
  simhost::Panels::Panel* p = panels.find(about.getID());
  // With a picture the canvas is added first and the text second. Without one the text is control
  // 0.
  const simhost::Panels::Control& canvas = p->control(0);
  EXPECT_EQ(canvas.type, hostapi::kCanvasControl);
  EXPECT_EQ(p->control(1).type, hostapi::kTextControl);

  int ax = canvas.hotX(), ay = canvas.hotY(), aw = canvas.hotW(), ah = canvas.hotH();
  // The picture is centred in the canvas's active area with integer division. For a width of 100
  // starting at 10, left is (100 - 2) / 2 + 10 = 59.
  int left = (aw - 2) / 2 + ax, top = (ah - 2) / 2 + ay;
  using C = simhost::Colour;
  EXPECT_EQ(p->drawing.at(ax, ay), (C{255, 255, 255}));  // the area is white first
  // The top screen row comes from the second stored row, and its bytes 11, 12, 13 turn into the
  // colour 13, 12, 11.
  EXPECT_EQ(p->drawing.at(left, top), (C{13, 12, 11}));
  EXPECT_EQ(p->drawing.at(left + 1, top), (C{16, 15, 14}));
  EXPECT_EQ(p->drawing.at(left, top + 1), (C{3, 2, 1}));
  EXPECT_EQ(p->drawing.at(left + 1, top + 1), (C{6, 5, 4}));
  // One pixel operation for each of the four pixels. The white ground must be drawn by another
  // kind of operation.
  EXPECT_EQ(p->drawing.count(simhost::DrawOp::Pixel), 4u);
  EXPECT_EQ(panels.outOfAreaDraws(), 0) << "everything inside the canvas's active area";
}

// A panel is detached from its handler before the host destroys it, so nothing the host
// sends while it goes reaches a half-destroyed owner.
TEST_F(ClassicPanel, PanelsAreDetachedFromTheirHandlersBeforeTheyGo) {
  {
    // The three panels share this block so that they go at its end in reverse order, and the
    // checks below run after their destructors.
    Handler h;
    h.getPanel().Create("Events");
    h.getPanel().SetEventHandler(&h);
    hkit::LogPanel log("zantoMap Converter", 600, 20);
    // Opened without a session, so the simulated host answers by itself and the call returns.
    log.Open("Lines");
    const char* lines[] = {"zantoMap", nullptr};
    // Declared before the panel that draws from it, so it is still there when the panel is
    // destroyed.
    const unsigned char picture[12] = {};
    hkit::AboutPanel about("About", lines, picture, 2, 2);
    about.Open();
  }
  EXPECT_EQ(panels.live().size(), 0u);
  EXPECT_EQ(panels.destroyedAttached(), 0);
}

}  // namespace
