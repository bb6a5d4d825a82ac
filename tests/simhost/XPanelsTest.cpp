#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "simhost/Host.h"
#include "simhost/XPanels.h"

namespace {

XPanelHintWord w(unsigned long v) { return reinterpret_cast<XPanelHintWord>(static_cast<std::uintptr_t>(v)); }
XPanelHintWord p(const void* v) { return const_cast<void*>(v); }

LWXPanelFuncs* funcs() { return static_cast<LWXPanelFuncs*>(simhost::Host::globalLookup(hostapi::kXPanelGlobal, 0)); }

const LWXPanelControl controls[] = {{0xB005, "Source:", "iPopChoice"},
                                    {0xB000, "Image", "iPopChoice"},
                                    {0xB002, "Input File", "sFileName"},
                                    {0xB012, "Source Image Gamma", "float"},
                                    {0, nullptr, nullptr}};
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
  const XPanelHintWord inner[] = {w(hostapi::kHintLabel), w(0), p("zantoMap Converter"), w(0), nullptr};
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
  EXPECT_EQ(panel->hints[1].args.size(), 5u);
  EXPECT_EQ(panel->hints[3].list, (std::vector<unsigned long>{0xB000, 0xB002}));
  EXPECT_EQ(panel->hints[4].tag, hostapi::kHintLabel);
  EXPECT_EQ(panel->title(), "zantoMap Converter");
  EXPECT_TRUE(panel->deleted.count(0xB00C));

  // A stack without a map shows the member the selector's value names.
  int one = 1;
  f->formSet(id, 0xB005, &one);
  EXPECT_EQ(panel->shownMember(0xB008), 0xB002u);
  EXPECT_TRUE(panel->visible(0xB002));
  EXPECT_FALSE(panel->visible(0xB000));
  EXPECT_EQ(panel->shows(0xB005), "From File");
  f->formSet(id, 0xB002, const_cast<char*>("/in/a.png"));
  EXPECT_STREQ(static_cast<const char*>(f->formGet(id, 0xB002)), "/in/a.png");
  double g = 2.2;
  f->formSet(id, 0xB012, &g);
  EXPECT_DOUBLE_EQ(*static_cast<double*>(f->formGet(id, 0xB012)), 2.2);
  EXPECT_EQ(panel->shows(0xB012), "2.2");

  f->destroy(id);
  f->viewRefresh(id);  // a dead panel
  EXPECT_EQ(xp.staleCalls(), 1);
  EXPECT_EQ(f->post(id), 0);
}

TEST(SimXPanels, KindsOfDataTypes) {
  using K = simhost::XPanels::Kind;
  EXPECT_EQ(simhost::XPanels::kindOf("integer"), K::Int);
  EXPECT_EQ(simhost::XPanels::kindOf("float"), K::Float);
  EXPECT_EQ(simhost::XPanels::kindOf("distance3"), K::Float3);
  EXPECT_EQ(simhost::XPanels::kindOf("float3-env"), K::Envelope);
  EXPECT_EQ(simhost::XPanels::kindOf("string"), K::Text);
  EXPECT_EQ(simhost::XPanels::kindOf("vButton"), K::None);
}

}  // namespace
