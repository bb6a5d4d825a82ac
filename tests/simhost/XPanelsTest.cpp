/*
 * Drives the simulated host's panel service from both ends: as a module does, through the function
 * table found under the panel global, and as a user does, through the Panel object that find()
 * returns for the same id. The first tests cover the parsing of hint arrays, values set and read
 * back, and type names. The fixture then builds a view panel whose values live in an Owner behind
 * get and set callbacks, so owner.stored tells whether a user's action arrived. A Host is
 * constructed before funcs() is called.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "hostapi/vparm.h"
#include "simhost/Envelopes.h"
#include "simhost/Host.h"
#include "simhost/XPanels.h"

namespace {

// A hint array mixes tags, control ids and pointers in one element type. Numbers go through
// uintptr_t first, so that they are as wide as a pointer.
XPanelHintWord w(unsigned long v) { return XPanelHintWord(static_cast<std::uintptr_t>(v)); }
XPanelHintWord p(const void* v) { return XPanelHintWord(v); }

LWXPanelFuncs* funcs() { return static_cast<LWXPanelFuncs*>(simhost::Host::globalLookup(hostapi::kXPanelGlobal, 0)); }

const LWXPanelControl controls[] = {{0xB005, "Source:", "iPopChoice"},
                                    {0xB000, "Image", "iPopChoice"},
                                    {0xB002, "Input File", "sFileName"},
                                    {0xB012, "Source Image Gamma", "float"},
                                    {0, nullptr, nullptr}};
// The ids repeat those of controls, but the last text names the type of the value, not the widget:
// an "iPopChoice" control holds an "integer".
const LWXPanelDataDesc data[] = {{0xB005, "Source:", "integer"},
                                 {0xB000, "Image", "integer"},
                                 {0xB002, "Input File", "string"},
                                 {0xB012, "Source Image Gamma", "float"},
                                 {0, nullptr, nullptr}};
const char* const sources[] = {"Loaded LightWave Image", "From File", nullptr};

TEST(SimXPanels, HintsOfEveryShapeAreReadWordForWordAndCallsExpand) {
  simhost::Host host;
  auto& xp = host.service<simhost::XPanels>();
  LWXPanelFuncs* f = funcs();
  LWXPanelID id = f->create(hostapi::kFormPanel, controls);
  ASSERT_NE(id, nullptr);
  f->describe(id, data, nullptr, nullptr);
  // A separate hint array with its own nullptr end. The call hint below points to it.
  const XPanelHintWord inner[] = {w(hostapi::kHintLabel), w(0), p("zantoMap Converter"), w(0), nullptr};
  // Each hint is a tag followed by its words, and a zero closes a list of varying length. In the
  // stack hint 0xB008 is the stack, 0xB005 its selector, the next zero stands for no map, and the
  // members follow up to the last zero.
  const XPanelHintWord hints[] = {
      w(hostapi::kHintStringList), w(0xB005), p(sources), w(0),
      // Hints this host only records, with five and three arguments.
      w(hostapi::kHintFileRequest), w(0xB002), w(0), p("Conversion source file"), p("Images"), w(0),
      w(hostapi::kHintLimitFlags), w(0xB012), w(1), w(0),
      w(hostapi::kHintStack), w(0xB008), w(0xB005), w(0), w(0xB000), w(0xB002), w(0),
      w(hostapi::kHintCall), w(0), p(inner),
      w(hostapi::kHintLayoutFrame), w(0xB011), w(0),
      w(hostapi::kHintDelete), w(0xB00C),
      nullptr,
  };
  f->hint(id, 0, hints);
  simhost::XPanels::Panel* panel = xp.find(id);
  ASSERT_EQ(panel->hints.size(), 7u);  // the call is expanded, not kept
  // The words after the tag are 0xB002, 0, two texts and 0. The zero in the middle must not end
  // the hint early.
  EXPECT_EQ(panel->hints[1].args.size(), 5u);
  EXPECT_EQ(panel->hints[3].list, (std::vector<unsigned long>{0xB000, 0xB002}));
  // Six hints are given directly; the label from inner is the seventh and takes the call's place,
  // at index 4 between the stack and the layout frame.
  EXPECT_EQ(panel->hints[4].tag, hostapi::kHintLabel);
  EXPECT_EQ(panel->title(), "zantoMap Converter");
  EXPECT_TRUE(panel->deleted.count(0xB00C));

  // A stack without a map shows the member the selector's value names.
  int one = 1;
  // Value 1 names the second entry of the member list {0xB000, 0xB002}, so 0xB002 is shown and
  // 0xB000 hidden. The same value is row 1 of sources, "From File".
  f->formSet(id, 0xB005, &one);
  EXPECT_EQ(panel->shownMember(0xB008), 0xB002u);
  EXPECT_TRUE(panel->visible(0xB002));
  EXPECT_FALSE(panel->visible(0xB000));
  EXPECT_EQ(panel->shows(0xB005), "From File");
  // A string is passed as the character pointer itself, while numbers are passed by address. The
  // cast is needed because formSet takes a pointer to non-const data.
  f->formSet(id, 0xB002, const_cast<char*>("/in/a.png"));
  EXPECT_STREQ(static_cast<const char*>(f->formGet(id, 0xB002)), "/in/a.png");
  double g = 2.2;
  f->formSet(id, 0xB012, &g);
  EXPECT_DOUBLE_EQ(*static_cast<double*>(f->formGet(id, 0xB012)), 2.2);
  EXPECT_EQ(panel->shows(0xB012), "2.2");

  f->destroy(id);
  f->viewRefresh(id);  // a dead panel
  // Checked before post(), which is one more call on the destroyed id.
  EXPECT_EQ(xp.staleCalls(), 1);
  EXPECT_EQ(f->post(id), 0);
}

TEST(SimXPanels, KindsOfDataTypes) {
  using K = simhost::XPanels::Kind;
  EXPECT_EQ(simhost::XPanels::kindOf("integer"), K::Int);
  EXPECT_EQ(simhost::XPanels::kindOf("float"), K::Float);
  EXPECT_EQ(simhost::XPanels::kindOf("distance3"), K::Float3);
  // The envelope suffix decides over the "float3" in front of it.
  EXPECT_EQ(simhost::XPanels::kindOf("float3-env"), K::Envelope);
  EXPECT_EQ(simhost::XPanels::kindOf("string"), K::Text);
  EXPECT_EQ(simhost::XPanels::kindOf("vButton"), K::None);
}

}  // namespace

// ---- the user's limits ----

// A view panel whose instance keeps its values here.
struct Owner {
  int mode = 0;
  double a = 0, b = 0, gone = 0;
  HostParmID level = nullptr;
  int bogus = 0;  // handed out as an envelope control's value: no parameter
  std::vector<unsigned long> stored;
  // Plain values are returned by address, but 0xC005 returns the parameter handle itself. The
  // button and the picture hold no value and get null.
  static void* get(void* inst, unsigned long vid) {
    auto* o = static_cast<Owner*>(inst);
    switch (vid) {
      case 0xC000: return &o->mode;
      case 0xC001: return &o->a;
      case 0xC002: return &o->b;
      case 0xC004: return &o->gone;
      case 0xC005: return o->level;
      case 0xC006: return &o->bogus;
      default: return nullptr;
    }
  }
  static int set(void* inst, unsigned long vid, void* value) {
    auto* o = static_cast<Owner*>(inst);
    // The id is logged before anything is stored, and for ids whose value is then dropped. Tests
    // can therefore look for 0xC002 or 0xC004 in stored although b and gone stay 0.
    o->stored.push_back(vid);
    if (vid == 0xC000) o->mode = *static_cast<int*>(value);
    if (vid == 0xC001) o->a = *static_cast<double*>(value);
    return hostapi::kRefreshDefault;
  }
};

int presses = 0;
void pressed(LWXPanelID, int) { ++presses; }
// Draws inside its area and, when asked, one pixel past it.
bool drawPast = false;
void drawPicture(LWXPanelID panel, unsigned long, XPanelDrawRegion region, int width, int height) {
  LWXPDrawFuncs* d = funcs()->drawFuncs;
  d->drawRGBBox(region, 1, 2, 3, 0, 0, width, height);
  // Columns run from 0 to width - 1, so x = width is the first one outside: column 8 in an area 8
  // wide.
  if (drawPast) d->drawRGBPixel(region, 9, 9, 9, width, 0);
  (void)panel;
}

const LWXPanelControl userControls[] = {
    {0xC000, "Mode", "iPopChoice"}, {0xC001, "A", "float"},           {0xC002, "B", "float"},
    {0xC003, "Go", "vButton"},      {0xC004, "Gone", "float"},        {0xC005, "Level", "float-env"},
    {0xC006, "Bad", "float-env"},   {0xC007, "Picture", "dThumbnail"}, {0, nullptr, nullptr}};
const LWXPanelDataDesc userData[] = {{0xC000, "Mode", "integer"},   {0xC001, "A", "float"},
                                     {0xC002, "B", "float"},        {0xC004, "Gone", "float"},
                                     {0xC005, "Level", "float-env"}, {0xC006, "Bad", "float-env"},
                                     {0, nullptr, nullptr}};
const char* const modes[] = {"First", "Second", "Third", nullptr};

class SimXPanelsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* vp = static_cast<LWVParmFuncs*>(simhost::Host::globalLookup(hostapi::kVParmGlobal, 0));
    // The parameter must exist before the panel is used, since get() hands out owner.level for
    // 0xC005.
    owner.level = vp->create(hostapi::kParmFloat, -1);
    LWXPanelFuncs* f = funcs();
    id = f->create(hostapi::kViewPanel, userControls);
    f->describe(id, userData, &Owner::get, &Owner::set);
    f->viewInst(id, &owner);
    // Mode 0 shows A and mode 1 shows B through the stack 0xC100. The tests rely on the enable
    // hint keeping the button disabled at mode 0 and enabling it at mode 1.
    const XPanelHintWord hints[] = {
        w(hostapi::kHintStringList), w(0xC000), p(modes), w(0),
        w(hostapi::kHintStack), w(0xC100), w(0xC000), w(0), w(0xC001), w(0xC002), w(0),
        w(hostapi::kHintEnable), w(0xC000), w(0), w(0), w(0), w(0xC003), w(0),
        w(hostapi::kHintButton), w(0xC003), p(reinterpret_cast<const void*>(&pressed)),
        w(hostapi::kHintDraw), w(0xC007), p(reinterpret_cast<const void*>(&drawPicture)),
        w(hostapi::kHintDelete), w(0xC004),
        nullptr};
    f->hint(id, 0, hints);
    panel = xp().find(id);
    // These two are globals, so a value left by an earlier test would carry over without the
    // reset.
    presses = 0;
    drawPast = false;
  }
  simhost::XPanels& xp() { return host.service<simhost::XPanels>(); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  simhost::Host host;
  Owner owner;
  LWXPanelID id = nullptr;
  simhost::XPanels::Panel* panel = nullptr;
};

TEST_F(SimXPanelsUser, RefusesWhatAUserCannotReach) {
  // The owner starts at mode 0, which hides B and disables the button. The popup has rows 0 to 2,
  // so 3 is the first row past its end.
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"a deleted control", [&] { panel->setFloat(0xC004, 1.0); }},
      {"a control its stack hides", [&] { panel->setFloat(0xC002, 1.0); }},
      {"a disabled button", [&] { panel->press(0xC003); }},
      {"a row past the popup's count", [&] { panel->pickRow(0xC000, 3); }},
      {"a negative row", [&] { panel->pickRow(0xC000, -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = xp().refusals().size();
    EXPECT_THROW(c.act(), simhost::UserCannot);
    EXPECT_EQ(xp().refusals().size(), before + 1);
  }
  EXPECT_TRUE(owner.stored.empty()) << "nothing reached the owner";
  EXPECT_EQ(presses, 0);

  // What the user can do goes through; picking a row shows the other stack member and
  // enables the button.
  panel->setFloat(0xC001, 0.5);
  panel->pickRow(0xC000, 1);
  panel->setFloat(0xC002, 2.0);
  panel->press(0xC003);
  EXPECT_EQ(presses, 1);
  // The press leaves no id here, because a button calls pressed() and not the set callback.
  EXPECT_EQ(owner.stored, (std::vector<unsigned long>{0xC001, 0xC000, 0xC002}));
  // A test that must act past the limits says so.
  panel->bypassing([&] { panel->setFloat(0xC004, 1.0); });
  EXPECT_EQ(owner.stored.back(), 0xC004u);
  EXPECT_THROW(panel->setFloat(0xC004, 1.0), simhost::UserCannot) << "the limits are back";
}

TEST_F(SimXPanelsUser, CountsDrawingPastTheArea) {
  EXPECT_EQ(panel->draw(0xC007, 8, 4).outside(), 0);
  EXPECT_EQ(xp().outOfAreaDraws(), 0);
  drawPast = true;
  // outside() belongs to this one drawing, while outOfAreaDraws() is kept by the service.
  EXPECT_EQ(panel->draw(0xC007, 8, 4).outside(), 1);
  EXPECT_EQ(xp().outOfAreaDraws(), 1);
}

TEST_F(SimXPanelsUser, EnvelopeControlsAreEditedThroughTheirParameter) {
  EXPECT_EQ(panel->setEnvelope(0xC005, 0.75), hostapi::kRefreshDefault);
  EXPECT_EQ(host.service<simhost::Envelopes>().valueAt(owner.level, 0.0)[0], 0.75);
  EXPECT_EQ(owner.stored, (std::vector<unsigned long>{0xC005})) << "then the set callback, as a host sends it";
  EXPECT_TRUE(xp().envelopeFaults().empty());
  EXPECT_THROW(panel->setFloat(0xC005, 1.0), std::logic_error) << "no typing past the parameter";

  // An envelope control whose value is no parameter is a fault, and cannot be edited.
  panel->readAll();
  // Exactly one fault also shows that 0xC005, whose value is a real parameter, passes.
  ASSERT_EQ(xp().envelopeFaults().size(), 1u);
  EXPECT_THROW(panel->setEnvelope(0xC006, 1.0), simhost::UserCannot);
  // Still only the first edit: neither the refused setFloat nor the refused setEnvelope reached
  // the set callback.
  EXPECT_EQ(owner.stored.size(), 1u);
}
