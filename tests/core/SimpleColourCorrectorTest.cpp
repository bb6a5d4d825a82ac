/*
 * Checks the colour correction arithmetic and the corrector object that feeds it from host
 * parameters. The first tests build a Correction straight from plain settings and compare its
 * results with tables or exact floats. From the fixture on, a SimpleColourCorrector runs against a
 * simulated host: parameters and envelopes are taken into a stored snapshot by NewTime or
 * PreCalculate, and CorrectValue and CorrectColour read that snapshot. Invert and Defaults change
 * the snapshot directly, so tests about them sample without a NewTime in between. Saving, loading,
 * copying and panel edits are checked through the same sampling calls and the change counter.
 */
#include "core/SimpleColourCorrector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/ChannelGroup.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/XPanel.h"
#include "framework/XPanelHint.h"
#include "simhost/BlockState.h"
#include "simhost/Envelopes.h"
#include "simhost/Host.h"
#include "simhost/XPanels.h"

namespace {

using Correction = SimpleColourCorrector::Correction;
constexpr double kPi = 3.14159265358979323846;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The defaults are the neutral values, so a table row names just the settings it moves away from
// neutral. The initialisers are designated, which ties the field order here to the order in which
// the rows may list them.
struct Settings {
  double brightness = 1, contrast = 1, hue = 0, saturation = 1, gamma = 1;
  bool invert = false;
  Correction correction() const { return Correction::From(brightness, contrast, hue, saturation, gamma, invert); }
};

struct RGB {
  float r, g, b;
};

// ---- the corrections, one table ----

struct ColourCase {
  const char* what;
  Settings settings;
  RGB in, out;
};

// Contrast works on the value, the largest channel, and the others follow in proportion: for {1,
// 0.5, 0} the value becomes (1 - 0.5) * 2 + 0.5 = 1.5 and green stays half of it, 0.75. Black has
// value 0, so contrast 3 gives (0 - 0.5) * 3 + 0.5 = -1 in all three channels. In the last row
// brightness gives {1, 0.5, 0}, the square roots are {1, 0.7071, 0} and inverting gives {0,
// 0.2929, 1}.
const ColourCase kColourCases[] = {
    {"defaults pass through", {}, {0.3f, 0.6f, 0.9f}, {0.3f, 0.6f, 0.9f}},
    {"defaults keep values out of range", {}, {-2.0f, 7.0f, 0.5f}, {-2.0f, 7.0f, 0.5f}},
    {"brightness scales the value, keeps hue and saturation", {.brightness = 0.5}, {1, 0.5f, 0}, {0.5f, 0.25f, 0}},
    {"contrast stretches the value around 0.5", {.contrast = 2}, {1, 0.5f, 0}, {1.5f, 0.75f, 0}},
    {"hue pi/3 turns red into yellow", {.hue = kPi / 3}, {1, 0, 0}, {1, 1, 0}},
    {"hue 2pi gives red again", {.hue = 2 * kPi}, {1, 0, 0}, {1, 0, 0}},
    {"hue -2pi gives red again", {.hue = -2 * kPi}, {1, 0, 0}, {1, 0, 0}},
    // Red rotated to the middle of each sextant.
    {"sextant 0", {.hue = 0.5 * kPi / 3}, {1, 0, 0}, {1, 0.5f, 0}},
    {"sextant 1", {.hue = 1.5 * kPi / 3}, {1, 0, 0}, {0.5f, 1, 0}},
    {"sextant 2", {.hue = 2.5 * kPi / 3}, {1, 0, 0}, {0, 1, 0.5f}},
    {"sextant 3", {.hue = 3.5 * kPi / 3}, {1, 0, 0}, {0, 0.5f, 1}},
    {"sextant 4", {.hue = 4.5 * kPi / 3}, {1, 0, 0}, {0.5f, 0, 1}},
    {"sextant 5", {.hue = 5.5 * kPi / 3}, {1, 0, 0}, {1, 0, 0.5f}},
    {"negative hue counts back", {.hue = -0.5 * kPi / 3}, {1, 0, 0}, {1, 0, 0.5f}},
    // A full turn brings a colour of every source sextant back: its hue is read right.
    {"source sextant 0", {.hue = 2 * kPi}, {1, 0.5f, 0}, {1, 0.5f, 0}},
    {"source sextant 1", {.hue = 2 * kPi}, {0.5f, 1, 0}, {0.5f, 1, 0}},
    {"source sextant 2", {.hue = 2 * kPi}, {0, 1, 0.5f}, {0, 1, 0.5f}},
    {"source sextant 3", {.hue = 2 * kPi}, {0, 0.5f, 1}, {0, 0.5f, 1}},
    {"source sextant 4", {.hue = 2 * kPi}, {0.5f, 0, 1}, {0.5f, 0, 1}},
    {"source sextant 5", {.hue = 2 * kPi}, {1, 0, 0.5f}, {1, 0, 0.5f}},
    {"saturation halves the distance to the value", {.saturation = 0.5}, {1, 0.5f, 0}, {1, 0.75f, 0.5f}},
    {"saturation 0 gives the grey of the value", {.brightness = 0.5, .saturation = 0}, {0.8f, 0.4f, 0.2f},
     {0.4f, 0.4f, 0.4f}},
    {"black under contrast", {.brightness = 0.3, .contrast = 3, .hue = 1, .saturation = 2}, {0, 0, 0}, {-1, -1, -1}},
    {"black under contrast 0.5", {.contrast = 0.5}, {0, 0, 0}, {0.25f, 0.25f, 0.25f}},
    {"a grey keeps grey under hue and saturation", {.hue = 1, .saturation = 3}, {0.6f, 0.6f, 0.6f},
     {0.6f, 0.6f, 0.6f}},
    {"invert alone", {.invert = true}, {0.2f, 0.4f, 0.6f}, {0.8f, 0.6f, 0.4f}},
    {"gamma 2 takes square roots", {.gamma = 2}, {0.25f, 0.04f, 1}, {0.5f, 0.2f, 1}},
    {"gamma reads values below 0 as 0", {.gamma = 2}, {-0.25f, 4, 0}, {0, 2, 0}},
    {"brightness, then gamma, then invert", {.brightness = 2, .gamma = 2, .invert = true}, {0.5f, 0.25f, 0},
     {0, 0.29289323f, 1}},
};

TEST(ColourCorrection, TableOfColourCases) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.what);
    RGB v = c.in;
    // Colour overwrites its three arguments, so it gets a copy and the table row stays as written.
    c.settings.correction().Colour(v.r, v.g, v.b);
    // A tolerance is needed because multiples of pi/3 have no exact float form and the rotated
    // channels miss the round numbers of the table slightly.
    EXPECT_NEAR(v.r, c.out.r, 1e-5);
    EXPECT_NEAR(v.g, c.out.g, 1e-5);
    EXPECT_NEAR(v.b, c.out.b, 1e-5);
  }
}

struct ValueCase {
  const char* what;
  Settings settings;
  float in, out;
};

const ValueCase kValueCases[] = {
    {"defaults pass through", {}, 0.7f, 0.7f},
    {"brightness", {.brightness = 0.5}, 0.8f, 0.4f},
    {"contrast", {.contrast = 2}, 0.25f, 0.0f},
    {"contrast above 1 is not clamped", {.contrast = 2}, 1.0f, 1.5f},
    {"hue and saturation make the value active but do not change it", {.hue = 1, .saturation = 0}, 0.3f, 0.3f},
    {"gamma 2", {.gamma = 2}, 0.25f, 0.5f},
    {"gamma of a negative value is 0, not NaN", {.gamma = 2}, -0.25f, 0.0f},
    {"gamma after contrast pushed below 0", {.contrast = 4, .gamma = 2.2}, 0.1f, 0.0f},
    {"invert alone", {.invert = true}, 0.3f, 0.7f},
    {"invert follows gamma", {.gamma = 2, .invert = true}, 0.25f, 0.5f},
};

TEST(ColourCorrection, TableOfValueCases) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.settings.correction().Value(c.in), c.out, 2e-6);
  }
}

TEST(ColourCorrection, EveryStepIsSinglePrecision) {
  // Exact results of the steps in float; the same steps in double (or reordered) land on
  // other floats in at least two channels of each colour.
  const Correction c = Settings{.brightness = 0.9, .contrast = 1.3, .hue = 0.7, .saturation = 0.8, .invert = true}
                           .correction();
  // The outputs are hexadecimal floats, which state every bit and are not subject to decimal
  // rounding. The hue formula depends on which channel is largest, so there is one colour for each
  // choice.
  const struct {
    RGB in, out;
  } cases[] = {
      {{0.8f, 0.3f, 0.1f}, {0x1.b645a8p-3f, 0x1.e9eb58p-3f, 0x1.874538p-1f}},   // red largest
      {{0.2f, 0.6f, 0.45f}, {0x1.7c1bdap-1f, 0x1.119bd4p-1f, 0x1.cac08p-2f}},   // green largest
      {{0.35f, 0.1f, 0.9f}, {0x1.bf6a4p-4f, 0x1.7a6fbp-1f, 0x1.8d5p-4f}},       // blue largest
  };
  for (const auto& k : cases) {
    RGB v = k.in;
    c.Colour(v.r, v.g, v.b);
    // Equality is deliberate here, unlike in the tables: a change of precision or of the order of
    // operations has to show up even if it moves a result by one float.
    EXPECT_EQ(v.r, k.out.r);
    EXPECT_EQ(v.g, k.out.g);
    EXPECT_EQ(v.b, k.out.b);
  }
  // By hand: 0.77 * 0.9 = 0.693, then (0.693 - 0.5) * 1.3 + 0.5 = 0.7509, and inverted about
  // 0.2491. Hue and saturation play no part.
  EXPECT_EQ(c.Value(0.77f), 0x1.fe283p-3f);
}

TEST(ColourCorrection, FlagsAndReciprocalGamma) {
  EXPECT_FALSE(Settings{}.correction().active);
  EXPECT_FALSE(Settings{}.correction().gammaActive);
  // One setting at a time leaves neutral, which shows that each of the four raises the flag by
  // itself. Contrast 0 and a negative hue are included because a test for values above neutral
  // would miss them.
  for (const Settings& s : {Settings{.brightness = 0.5}, Settings{.contrast = 0}, Settings{.hue = -0.1},
                            Settings{.saturation = 1.5}}) {
    EXPECT_TRUE(s.correction().active);
    EXPECT_FALSE(s.correction().gammaActive);
  }
  const Correction g = Settings{.gamma = 2.2}.correction();
  EXPECT_FALSE(g.active) << "gamma is its own flag";
  EXPECT_TRUE(g.gammaActive);
  EXPECT_EQ(g.inverseGamma, 1.0f / 2.2f) << "both sides in single precision";
}

// A plain comparison such as x != 1 is true for NaN and would switch a step on, after which the
// NaN would spread into the samples. The flags must therefore come out false for it.
TEST(ColourCorrection, NaNCountsAsNotActive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first five entries put NaN in one setting each; the last puts it in all five at once.
  for (const Settings& s : {Settings{.brightness = nan}, Settings{.contrast = nan}, Settings{.hue = nan},
                            Settings{.saturation = nan}, Settings{.gamma = nan},
                            Settings{nan, nan, nan, nan, nan, false}}) {
    const Correction c = s.correction();
    EXPECT_FALSE(c.active);
    EXPECT_FALSE(c.gammaActive);
    RGB v{0.2f, 0.5f, 0.9f};
    c.Colour(v.r, v.g, v.b);
    // The comparison is exact because with both flags off the samples must come back untouched,
    // without a trip through hue and saturation that could round them.
    EXPECT_EQ(v.r, 0.2f);
    EXPECT_EQ(v.g, 0.5f);
    EXPECT_EQ(v.b, 0.9f);
    EXPECT_EQ(c.Value(0.4f), 0.4f) << "no NaN reaches a sample";
  }
}

TEST(ColourCorrection, TheHueStepEndsForEveryInput) {
  // The sextant reduction: exactly 6 and tiny negatives belong to sextant 0.
  EXPECT_EQ(Correction::ReduceSextant(6.0f), 0.0f);
  // Floats near 6 lie about 4.8e-7 apart, so -1e-8 + 6 rounds to exactly 6, which is outside the
  // range from 0 up to but not including 6. The reduction has to catch this after adding, not just
  // before.
  EXPECT_EQ(Correction::ReduceSextant(-1e-8f), 0.0f);
  // One turn is added: -1.5 + 6 = 4.5. In the next line two turns are taken off: 13 - 12 = 1.
  EXPECT_EQ(Correction::ReduceSextant(-1.5f), 4.5f);
  EXPECT_EQ(Correction::ReduceSextant(13.0f), 1.0f);
  // NaN and infinity have no remainder, so they are mapped to 0, which means no rotation. A loop
  // that subtracted 6 until the value fitted would not end for infinity.
  EXPECT_EQ(Correction::ReduceSextant(kNaN), 0.0f);
  EXPECT_EQ(Correction::ReduceSextant(std::numeric_limits<float>::infinity()), 0.0f);

  // A rotation that lands exactly on 6: red stays red, never sextant 5's magenta.
  float hue = 6.0f / 0.9549297f;
  while (hue * 0.9549297f < 6.0f) hue = std::nextafter(hue, 10.0f);
  while (hue * 0.9549297f > 6.0f) hue = std::nextafter(hue, 0.0f);
  // The product counts sextants, since pi/3 * 0.9549297 is 1 in float precision. The division
  // above may round to a neighbouring float, so the two loops step hue one float at a time towards
  // the boundary. If they did not reach exactly 6, the checks below would test an ordinary hue,
  // hence the ASSERT.
  ASSERT_EQ(hue * 0.9549297f, 6.0f);
  RGB red{1, 0, 0};
  Settings{.hue = hue}.correction().Colour(red.r, red.g, red.b);
  EXPECT_EQ(red.r, 1.0f);
  EXPECT_EQ(red.g, 0.0f);
  EXPECT_EQ(red.b, 0.0f);

  // Huge and infinite rotations end; a rotation that is no number keeps the hue.
  for (double h : {1e30, -1e30, 3e38, 1e300, -1e300, kInf, -kInf}) {
    SCOPED_TRACE(h);
    RGB v{1, 0.5f, 0};
    // 3e38 still fits in a float and 1e300 does not, so the list covers both large finite
    // rotations and ones that overflow single precision.
    Settings{.hue = h, .saturation = 0.5}.correction().Colour(v.r, v.g, v.b);
    EXPECT_TRUE(std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b));
    // Which channel ends up largest depends on the rotation, but hue and saturation leave the
    // value alone, so the maximum stays 1.
    EXPECT_EQ(std::max({v.r, v.g, v.b}), 1.0f) << "the value stays";
  }
  // With the hue kept, just saturation 0.5 acts and halves each distance to the value 1: green 1 -
  // 0.5 * 0.5 = 0.75, blue 1 - 1 * 0.5 = 0.5.
  RGB v{1, 0.5f, 0};
  Settings{.hue = kInf, .saturation = 0.5}.correction().Colour(v.r, v.g, v.b);
  EXPECT_NEAR(v.g, 0.75f, 2e-6);
  EXPECT_NEAR(v.b, 0.5f, 2e-6);
  RGB n{kNaN, 0.5f, 0};
  Settings{.contrast = 2}.correction().Colour(n.r, n.g, n.b);  // ends; the result is the input's business
}

// ---- the corrector over the simulated host ----

class Corrector : public ::testing::Test {
 protected:
  // The lookup has to be installed before a test creates a group or a corrector, because their
  // constructors already ask the host for its services. The fixture is built anew for each test,
  // so host state does not carry over.
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Envelopes& env() { return host.service<simhost::Envelopes>(); }
  // As a fixture member the host outlives the correctors declared in test bodies, whose
  // destructors still have to remove their parameters and groups from it.
  simhost::Host host;
};

const LWBlockIdent kSICC{hostapi::fourCC('S', 'I', 'C', 'C'), "SimpleColourCorrection"};
// The entry with id 0 ends the table; findBlk receives no length.
const LWBlockIdent kSICCTable[] = {kSICC, {0, nullptr}};

std::vector<std::uint8_t> saveAsItem(SimpleColourCorrector& c) {
  simhost::BlockWriter w;
  // The false makes SICC a block that holds further blocks instead of plain data; the round trip
  // test reads this back as leaf being false.
  hkit::SaveState(w.state()).WriteItem(kSICC, c, false);
  EXPECT_TRUE(w.errors().empty());
  return w.bytes();
}

// A null result means success, as with the load call it wraps. The starting text keeps a missing
// block from looking like a successful load.
const char* loadItem(SimpleColourCorrector& c, const std::vector<std::uint8_t>& bytes) {
  simhost::BlockReader r(bytes);
  hkit::LoadState l(r.state());
  const char* result = "no SICC block";
  if (l.findBlk(kSICCTable) == kSICC.id) {
    result = l.read(c);
    // The block is closed whether or not the read succeeded, so the reader's error list shows just
    // real nesting or reading mistakes.
    l.endBlk();
  }
  EXPECT_TRUE(r.errors().empty());
  return result;
}

TEST_F(Corrector, OwnsAGroupOfFiveParameters) {
  hkit::ChannelGroup layer("Layer", nullptr);
  {
    SimpleColourCorrector c(layer.getID(), "zantoMap", true);
    ASSERT_NE(c.GetGroup(), nullptr);
    EXPECT_EQ(env().groupName(c.GetGroup()), "SimpleColourCorrection");
    EXPECT_EQ(env().groupParent(c.GetGroup()), layer.getID());
    struct Expected {
      hkit::VParm& parm;
      const char* name;
      int type;
      double value;
    } expected[] = {{c.GetBrightness(), "Brightness", hostapi::kParmPercent, 1.0}, {c.GetContrast(), "Contrast", hostapi::kParmPercent, 1.0},
                    {c.GetHue(), "Hue", hostapi::kParmAngle, 0.0},                  {c.GetSaturation(), "Saturation", hostapi::kParmPercent, 1.0},
                    {c.GetGamma(), "Gamma", hostapi::kParmFloat, 1.0}};
    std::vector<HostParmID> ids;
    // The array lists the parameters in the order the constructor creates them, which the
    // comparison of ids after the loop relies on.
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      const simhost::ParameterInfo info = env().info(e.parm.getID());
      EXPECT_EQ(info.channel, e.name);
      EXPECT_EQ(info.type, e.type);
      EXPECT_EQ(info.plugin, "zantoMap");
      EXPECT_EQ(info.group, c.GetGroup());
      EXPECT_EQ(info.value[0], e.value);
      ids.push_back(e.parm.getID());
    }
    EXPECT_EQ(env().parametersIn(c.GetGroup()), ids) << "created in this order";
    EXPECT_GE(c.ChangeCount(), 1u) << "a new corrector counts as changed";
    EXPECT_FALSE(c.IsActive());
    EXPECT_FALSE(c.GetInvert());
    // Two correctors under one parent: the name is not numbered.
    SimpleColourCorrector second(layer.getID(), "zantoMap", true);
    EXPECT_EQ(env().childNames(layer.getID()),
              (std::vector<std::string>{"SimpleColourCorrection", "SimpleColourCorrection"}));
  }
  // The inner scope has ended and both correctors are destroyed, while the layer still exists to
  // be asked about its children.
  EXPECT_TRUE(env().children(layer.getID()).empty()) << "the groups go with their correctors";
  EXPECT_TRUE(env().parameters().empty());
  EXPECT_TRUE(env().errors().empty()) << "parameters are gone before their group";
}

TEST_F(Corrector, WithoutItsOwnGroupTheParentStays) {
  hkit::ChannelGroup layer("Layer", nullptr);
  {
    SimpleColourCorrector c(layer.getID(), "zantoMap", false);
    EXPECT_EQ(c.GetGroup(), nullptr);
    // Without a group of its own the corrector puts its parameters directly into the parent it was
    // given.
    EXPECT_EQ(env().info(c.GetGamma().getID()).group, layer.getID());
    EXPECT_TRUE(env().children(layer.getID()).empty());
  }
  // The destructor may remove just what the corrector created. The parent belongs to the caller
  // and must survive, emptied of the five parameters.
  EXPECT_TRUE(env().groupExists(layer.getID()));
  EXPECT_TRUE(env().parametersIn(layer.getID()).empty());
  EXPECT_TRUE(env().errors().empty());
}

TEST_F(Corrector, RenderThreadsReadWhatNewTimeStored) {
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  // The keys run from 0.5 at time 0 to 1.0 at time 1, so time 0 has to halve a sample: 0.8 becomes
  // 0.4.
  env().setKey(c.GetBrightness().getID(), 0, 0.0, 0.5);
  env().setKey(c.GetBrightness().getID(), 0, 1.0, 1.0);
  // Sampling does not evaluate envelopes itself, so the key at time 0 has no effect yet.
  EXPECT_EQ(c.CorrectValue(0.8f), 0.8f) << "flags are all false until the first NewTime";

  auto changes = c.ChangeCount();
  // The result tells whether brightness, contrast, hue or saturation is active. Gamma and invert
  // do not count: the call after Defaults returns false although Invert is still on.
  EXPECT_TRUE(c.NewTime(0.0));
  EXPECT_GT(c.ChangeCount(), changes);
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 0.4f);
  float r = 1, g = 0.5f, b = 0;
  c.CorrectColour(r, g, b);
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_FLOAT_EQ(g, 0.25f);

  // The user's Invert and "Default" reach samples at once; an envelope at the next NewTime.
  int on = 1;
  c.DataSet(SimpleColourCorrector::kInvertId, &on);
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 1.0f - 0.4f) << "inverted at once";
  c.Defaults();
  EXPECT_FALSE(c.IsActive()) << "defaults at once";
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 0.2f) << "still inverted";
  EXPECT_FALSE(c.NewTime(0.0)) << "the envelope is off and the value 1";
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 0.2f);

  env().setKey(c.GetGamma().getID(), 0, 0.0, 2.0);
  c.NewTime(0.0);
  EXPECT_TRUE(c.IsGammaActive());
  EXPECT_EQ(c.GetInverseGamma(), 0.5f);
  // Invert is still on: the root of 0.25 is 0.5, and 1 - 0.5 is 0.5 again.
  EXPECT_FLOAT_EQ(c.CorrectValue(0.25f), 0.5f);

  // PreCalculate takes the current values without evaluating.
  c.GetContrast().SetValue(2.0);
  EXPECT_TRUE(c.PreCalculate());
  // Contrast gives (0.25 - 0.5) * 2 + 0.5 = 0, gamma keeps 0, and Invert turns it into 1.
  EXPECT_FLOAT_EQ(c.CorrectValue(0.25f), 1.0f);
}

TEST_F(Corrector, ANaNParameterLeavesSamplesAlone) {
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  c.GetBrightness().SetValue(nan);
  c.GetHue().SetValue(nan);
  c.GetGamma().SetValue(nan);
  EXPECT_FALSE(c.NewTime(0.0));
  EXPECT_FALSE(c.IsGammaActive());
  float r = 0.1f, g = 0.2f, b = 0.3f;
  c.CorrectColour(r, g, b);
  EXPECT_EQ(r, 0.1f);
  EXPECT_EQ(b, 0.3f);
  EXPECT_EQ(c.CorrectValue(0.6f), 0.6f);
}

TEST_F(Corrector, DefaultsSwitchEnvelopesOffAndLeaveInvert) {
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  int on = 1;
  c.DataSet(SimpleColourCorrector::kInvertId, &on);
  env().setKey(c.GetHue().getID(), 0, 0.0, 2.0);
  c.GetContrast().SetValue(3.0);
  c.NewTime(0.0);
  const auto changes = c.ChangeCount();
  c.Defaults();
  EXPECT_GT(c.ChangeCount(), changes);
  EXPECT_TRUE(c.GetInvert());
  for (hkit::VParm* p : {&c.GetBrightness(), &c.GetContrast(), &c.GetHue(), &c.GetSaturation(), &c.GetGamma()}) {
    // State 0 means that the envelope is off. Hue had a key before Defaults, so for it this is a
    // real change.
    EXPECT_EQ(p->GetState(), 0);
    const double neutral = p == &c.GetHue() ? 0.0 : 1.0;
    EXPECT_EQ(p->x, neutral);
    EXPECT_EQ(p->z, neutral);
    // The host is asked as well, at a time away from the key. A hue envelope left in place would
    // answer 2 here although the corrector's own x was reset.
    EXPECT_EQ(env().valueAt(p->getID(), 5.0)[0], neutral);
  }
}

TEST_F(Corrector, PanelValues) {
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  // For the envelope controls DataGet hands out the parameter's ID itself; for Invert it returns a
  // pointer to an int. The caller must cast according to the control.
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kBrightnessId), c.GetBrightness().getID());
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kContrastId), c.GetContrast().getID());
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kHueId), c.GetHue().getID());
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kSaturationId), c.GetSaturation().getID());
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kGammaId), c.GetGamma().getID());
  // The button has no value to show, so it gets null just like an unknown ID.
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kDefaultId), nullptr);
  EXPECT_EQ(c.DataGet(0x9000), nullptr);
  EXPECT_EQ(*static_cast<int*>(c.DataGet(SimpleColourCorrector::kInvertId)), 0);

  int value = 7;
  auto changes = c.ChangeCount();
  EXPECT_EQ(c.DataSet(SimpleColourCorrector::kInvertId, &value), 1);
  EXPECT_TRUE(c.GetInvert()) << "any integer but 0";
  EXPECT_GT(c.ChangeCount(), changes);
  // The 7 was reduced to on or off, so it reads back as 1.
  EXPECT_EQ(*static_cast<int*>(c.DataGet(SimpleColourCorrector::kInvertId)), 1);

  changes = c.ChangeCount();
  // Zero is chosen on purpose: if DataSet ignored the control's ID, this call would switch Invert
  // off.
  value = 0;
  EXPECT_EQ(c.DataSet(SimpleColourCorrector::kBrightnessId, &value), 1);
  EXPECT_TRUE(c.GetInvert()) << "another control changes nothing";
  EXPECT_GT(c.ChangeCount(), changes) << "but counts as a change";
  EXPECT_EQ(c.DataSet(SimpleColourCorrector::kInvertId, &value), 1);
  EXPECT_FALSE(c.GetInvert());
}

TEST_F(Corrector, TheDefaultButtonResetsTheCorrectorOfItsPanel) {
  const LWXPanelControl controls[] = {{SimpleColourCorrector::kDefaultId, "Default", "vButton"}, {0, nullptr, nullptr}};
  const XPanelHintWord hints[] = {hkit::xpWord(hostapi::kHintButton), hkit::xpWord(SimpleColourCorrector::kDefaultId),
                                hkit::xpFunc(&SimpleColourCorrector::ClickDefaults), nullptr};
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  c.GetSaturation().SetValue(0.0);
  simhost::XPanels& xpanels = host.service<simhost::XPanels>();

  hkit::XPanel withCorrector, without;
  ASSERT_TRUE(withCorrector.Create(hostapi::kViewPanel, controls));
  ASSERT_TRUE(without.Create(hostapi::kViewPanel, controls));
  withCorrector.Hint(0, hints);
  without.Hint(0, hints);
  // The click handler finds its corrector through the data stored under the button's own ID. The
  // other panel gets no such data and serves as the counter-check.
  withCorrector.SetUserData(SimpleColourCorrector::kDefaultId, &c);

  simhost::XPanels::Panel* empty = xpanels.find(without.getID());
  empty->press(SimpleColourCorrector::kDefaultId);
  EXPECT_EQ(c.GetSaturation().x, 0.0) << "a panel without a corrector does nothing";
  EXPECT_EQ(empty->refreshes, 0);

  simhost::XPanels::Panel* p = xpanels.find(withCorrector.getID());
  p->press(SimpleColourCorrector::kDefaultId);
  EXPECT_EQ(c.GetSaturation().x, 1.0);
  // The refresh makes the panel show the reset values; the panel without a corrector had nothing
  // to redraw.
  EXPECT_EQ(p->refreshes, 1);
}

// The corrector's controls on a panel, edited as a user edits them: the envelope controls
// through their parameters, Invert ticked, at once in the samples.
TEST_F(Corrector, PanelControlsAreEditedAsAUserEditsThem) {
  static const LWXPanelControl controls[] = {{SimpleColourCorrector::kBrightnessId, "Brightness", "percent-env"},
                                             {SimpleColourCorrector::kInvertId, "Invert", "iBoolean"},
                                             {0, nullptr, nullptr}};
  static const LWXPanelDataDesc data[] = {{SimpleColourCorrector::kBrightnessId, "", "float-env"},
                                          {SimpleColourCorrector::kInvertId, "", "integer"},
                                          {0, nullptr, nullptr}};
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  auto* f = static_cast<LWXPanelFuncs*>(simhost::Host::globalLookup(hostapi::kXPanelGlobal, 0));
  LWXPanelID id = f->create(hostapi::kViewPanel, controls);
  // The callbacks receive the instance as a void pointer and cast it back, so viewInst must be
  // given a pointer to exactly this type.
  f->describe(
      id, data, [](void* inst, unsigned long vid) { return static_cast<SimpleColourCorrector*>(inst)->DataGet(vid); },
      [](void* inst, unsigned long vid, void* v) { return static_cast<SimpleColourCorrector*>(inst)->DataSet(vid, v); });
  f->viewInst(id, &c);
  simhost::XPanels& xpanels = host.service<simhost::XPanels>();
  simhost::XPanels::Panel* panel = xpanels.find(id);

  const auto changes = c.ChangeCount();
  panel->setEnvelope(SimpleColourCorrector::kBrightnessId, 0.5);
  EXPECT_GT(c.ChangeCount(), changes);
  // The edit changes the host's parameter, and samples see it after the next NewTime. Invert below
  // goes through DataSet and needs none: 1 - 0.4 = 0.6.
  EXPECT_TRUE(c.NewTime(0.0));
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 0.4f);
  panel->setInt(SimpleColourCorrector::kInvertId, 1);
  EXPECT_FLOAT_EQ(c.CorrectValue(0.8f), 0.6f) << "inverted at once";
  panel->readAll();
  EXPECT_TRUE(xpanels.envelopeFaults().empty());
  EXPECT_TRUE(xpanels.refusals().empty());
  // The panel holds a bare pointer to the corrector, so it is destroyed while the corrector still
  // exists.
  f->destroy(id);
}

TEST_F(Corrector, SaveAndLoadRoundTrip) {
  std::vector<std::uint8_t> bytes;
  {
    SimpleColourCorrector a(nullptr, "zantoMap", true);
    a.GetBrightness().SetValue(0.75);
    env().setKey(a.GetContrast().getID(), 0, 0.0, 1.0);
    env().setKey(a.GetContrast().getID(), 0, 2.0, 3.0);
    a.GetHue().SetValue(0.5);
    a.GetSaturation().SetValue(0.25);
    a.GetGamma().SetValue(2.2);
    int on = 1;
    a.DataSet(SimpleColourCorrector::kInvertId, &on);
    // Just the bytes leave this scope. The source and its envelopes are gone before the second
    // corrector loads, so the values can come from the saved data alone.
    bytes = saveAsItem(a);
  }

  // The blocks, in order, inside the item.
  bool ok = false;
  const std::vector<simhost::BlockRecord> records = simhost::parseRecords(bytes, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, kSICC.id);
  EXPECT_FALSE(records[0].leaf);
  const std::vector<simhost::BlockRecord>& inner = records[0].children;
  ASSERT_EQ(inner.size(), 6u);
  const char* ids[] = {"CBRT", "CCNT", "CHUE", "CSAT", "CGAM", "CINV"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(simhost::idText(inner[i].id), ids[i]);
    // The five parameter blocks contain blocks of their own; CINV, the last, holds its data
    // directly.
    EXPECT_EQ(inner[i].leaf, i == 5);
  }
  ASSERT_EQ(inner[5].children.size(), 1u);
  EXPECT_EQ(inner[5].children[0].type, 'C');
  EXPECT_EQ(inner[5].children[0].numbers, (std::vector<double>{1}));

  SimpleColourCorrector b(nullptr, "zantoMap", true);
  const auto changes = b.ChangeCount();
  EXPECT_EQ(loadItem(b, bytes), nullptr);
  EXPECT_GT(b.ChangeCount(), changes);
  EXPECT_TRUE(b.GetInvert());
  EXPECT_FALSE(b.IsActive()) << "the flags wait for NewTime";
  // Time 1 lies midway between the contrast keys 1.0 at 0 and 3.0 at 2, so the loaded envelope
  // must give 2.0. A plain saved value could not show that the keys survived.
  EXPECT_TRUE(b.NewTime(1.0));
  EXPECT_DOUBLE_EQ(b.GetBrightness().x, 0.75);
  EXPECT_DOUBLE_EQ(b.GetContrast().x, 2.0) << "the envelope came along";
  EXPECT_DOUBLE_EQ(b.GetHue().x, 0.5);
  EXPECT_DOUBLE_EQ(b.GetSaturation().x, 0.25);
  EXPECT_DOUBLE_EQ(b.GetGamma().x, 2.2);
  EXPECT_EQ(b.GetInverseGamma(), 1.0f / 2.2f);
  EXPECT_TRUE(env().errors().empty());
}

TEST_F(Corrector, InvertReadsOnlyAOne) {
  // Builds an item by hand with at most a CINV block, which allows bytes that the corrector itself
  // does not write. An empty list leaves the block out.
  auto sceneWith = [](const std::vector<unsigned char>& invertBytes) {
    simhost::BlockWriter w;
    hkit::SaveState s(w.state());
    s.beginBlk(kSICC, false);
    if (!invertBytes.empty()) {
      s.beginBlk({hostapi::fourCC('C', 'I', 'N', 'V'), "Invert"}, true);
      s.writeU1(invertBytes.data(), static_cast<int>(invertBytes.size()));
      s.endBlk();
    }
    s.endBlk();
    return w.bytes();
  };
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  EXPECT_EQ(loadItem(c, sceneWith({})), nullptr);
  EXPECT_FALSE(c.GetInvert()) << "a scene without CINV keeps the constructed value";
  EXPECT_EQ(loadItem(c, sceneWith({1})), nullptr);
  EXPECT_TRUE(c.GetInvert());
  // The load of 1 comes first so that this one has to switch Invert off. Loading is stricter than
  // DataSet, which takes any integer but 0 as on.
  EXPECT_EQ(loadItem(c, sceneWith({2})), nullptr);
  EXPECT_FALSE(c.GetInvert()) << "only 1 means on";
}

TEST_F(Corrector, LoadReportsTheFirstFailingParameter) {
  std::vector<std::uint8_t> bytes;
  {
    SimpleColourCorrector a(nullptr, "zantoMap", true);
    a.GetGamma().SetValue(3.0);
    bytes = saveAsItem(a);
  }
  SimpleColourCorrector b(nullptr, "zantoMap", true);
  env().failNextLoad("Bad envelope");  // CBRT, the first block
  // The error of the first block must be kept while the remaining ones are read; returning the
  // result of the last block would report success.
  const char* result = loadItem(b, bytes);
  ASSERT_NE(result, nullptr) << "the later blocks succeeded, the first did not";
  EXPECT_STREQ(result, "Bad envelope");
  b.NewTime(0.0);
  EXPECT_DOUBLE_EQ(b.GetGamma().x, 3.0) << "the blocks after the failure still load";
}

// A parameter the host cannot save fails the corrector's save (and so the scene's), with
// the host's text; every block is still written.
TEST_F(Corrector, SaveReportsTheFirstFailingParameter) {
  SimpleColourCorrector a(nullptr, "zantoMap", true);
  a.GetGamma().SetValue(3.0);
  simhost::BlockWriter w;
  env().failNextSave("Disk full");  // CBRT, the first block
  const char* result = hkit::SaveState(w.state()).WriteItem(kSICC, a, false);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "Disk full");
  SimpleColourCorrector b(nullptr, "zantoMap", true);
  EXPECT_EQ(loadItem(b, w.bytes()), nullptr);
  b.NewTime(0.0);
  EXPECT_DOUBLE_EQ(b.GetGamma().x, 3.0) << "the blocks after the failure are written";
  simhost::BlockWriter again;
  // The same corrector saves without error the second time, so an earlier failure is not
  // remembered.
  EXPECT_EQ(hkit::SaveState(again.state()).WriteItem(kSICC, a, false), nullptr);
}

TEST_F(Corrector, CopyTakesSettingsAndSnapshotButKeepsGroups) {
  SimpleColourCorrector a(nullptr, "zantoMap", true);
  SimpleColourCorrector b(nullptr, "zantoMap", true);
  env().setKey(a.GetBrightness().getID(), 0, 0.0, 0.5);
  env().setKey(a.GetBrightness().getID(), 0, 1.0, 0.0);
  int on = 1;
  a.DataSet(SimpleColourCorrector::kInvertId, &on);
  a.NewTime(0.0);
  const HostGroupID bGroup = b.GetGroup();
  const HostParmID bBrightness = b.GetBrightness().getID();
  const auto changes = b.ChangeCount();
  b = a;
  EXPECT_EQ(b.GetGroup(), bGroup);
  EXPECT_EQ(b.GetBrightness().getID(), bBrightness);
  EXPECT_GT(b.ChangeCount(), changes) << "a preview of b shows the copied settings";
  EXPECT_TRUE(b.GetInvert());
  EXPECT_TRUE(b.IsActive());
  EXPECT_FLOAT_EQ(b.CorrectValue(0.8f), 1.0f - 0.4f) << "corrects as the source does, at once";
  // Brightness runs from 0.5 at time 0 to 0 at time 1, so midway it is 0.25. The snapshot taken at
  // time 0 held 0.5, which shows that the keys were copied too.
  b.NewTime(0.5);
  EXPECT_DOUBLE_EQ(b.GetBrightness().x, 0.25) << "the envelope was copied";
  // Assigning to itself must not clear the envelopes or values before they are read.
  b = b;
  EXPECT_DOUBLE_EQ(b.GetBrightness().x, 0.25);
}

TEST_F(Corrector, WithoutTheHostTheCorrectorStillCorrects) {
  // Both services are withheld before the corrector exists, because its constructor is where the
  // group and parameters are created.
  host.withhold(hostapi::kVParmGlobal);
  host.withhold(hostapi::kEnvelopeGlobal);
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  EXPECT_EQ(c.GetGroup(), nullptr);
  EXPECT_EQ(c.DataGet(SimpleColourCorrector::kGammaId), nullptr);
  c.GetBrightness().SetValue(0.5);
  // With no envelope to evaluate, NewTime works on the value set by hand and still fills the
  // snapshot.
  EXPECT_TRUE(c.NewTime(0.0)) << "the values stay as set";
  EXPECT_FLOAT_EQ(c.CorrectValue(1.0f), 0.5f);
  EXPECT_TRUE(env().parameters().empty());
}

TEST_F(Corrector, RenderThreadsCorrectConcurrently) {
  SimpleColourCorrector c(nullptr, "zantoMap", true);
  c.GetHue().SetValue(1.0);
  c.GetContrast().SetValue(1.5);
  c.GetGamma().SetValue(2.0);
  c.NewTime(0.0);
  // The threads share one corrector without a lock. That works because NewTime has finished before
  // they start and the loop just reads the snapshot.
  auto run = [&c](int seed) {
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
      // The periods 101, 37 and 11 share no factor, so a colour would repeat after 41107 steps at
      // the earliest and the 20000 inputs all differ.
      float r = static_cast<float>((i * 7 + seed) % 101) / 100.0f, g = static_cast<float>(i % 37) / 36.0f,
            b = static_cast<float>(i % 11) / 10.0f;
      c.CorrectColour(r, g, b);
      sum += r + g + b + c.CorrectValue(g);
    }
    return sum;
  };
  // The same seed gives the same additions in the same order, so the sums can be compared exactly,
  // even as doubles.
  const double expected = run(3);
  std::vector<double> sums(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts and each thread writes its own
  // element. The index is captured by value because the loop goes on changing it.
  for (std::size_t t = 0; t < sums.size(); ++t) threads.emplace_back([&, t] { sums[t] = run(3); });
  for (std::thread& t : threads) t.join();
  for (double s : sums) EXPECT_EQ(s, expected);
}

}  // namespace
