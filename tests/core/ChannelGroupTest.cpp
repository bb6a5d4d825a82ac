/*
 * Checks how a channel group turns a pixel's floats into a single value, a colour with alpha, or
 * pointers into the pixel, and how a layer list sorts groups into named layers. Most float results
 * are compared bit for bit, so the precision and order of the arithmetic are part of the contract.
 * Groups built on the stack have no holder; those handed to a list come from new, are counted by
 * the layers that hold them, and go with the last one.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ChannelGroup.h"

namespace {

const int kRGBA[] = {0, 1, 2, 3};

std::vector<std::string> groupNames(const Layer& layer) {
  std::vector<std::string> names;
  for (const auto& group : layer) names.push_back(group->GetName());
  return names;
}

TEST(ChannelGroup, ConstructionRefusesGroupsWithoutChannels) {
  EXPECT_THROW(ChannelGroup("X", 0, kRGBA, ChannelGroup::Plain), std::invalid_argument);
  EXPECT_THROW(ChannelGroup("X", 3, nullptr, ChannelGroup::Plain), std::invalid_argument);
  ChannelGroup single(std::string("Z"), 7, ChannelGroup::Plain);
  EXPECT_EQ(single.GetNumChannels(), 1);
  EXPECT_EQ(single.GetIndex(0), 7);
  // A new group starts without holders; storing it is what raises the count, as the layer list
  // tests show with 1 after an add.
  EXPECT_EQ(single.ReferenceCount(), 0);
  ChannelGroup unnamed(static_cast<const char*>(nullptr), 3, kRGBA, ChannelGroup::Average);
  EXPECT_EQ(unnamed.GetName(), "");
  EXPECT_EQ(unnamed.GetType(), ChannelGroup::Average);
}

TEST(ChannelGroup, GreyRulesInSinglePrecision) {
  const float v[] = {0.1f, 0.7f, 0.35f};
  // In decimals 0.0299 + 0.4109 + 0.0399 = 0.4807; the f suffixes keep the expectation itself in
  // single precision.
  EXPECT_EQ(ChannelGroup("L", 3, kRGBA, ChannelGroup::Luminance).Integrate(v),
            0.299f * 0.1f + 0.587f * 0.7f + 0.114f * 0.35f);
  const float average = (0.1f + 0.7f + 0.35f) * 0.33333334f;
  EXPECT_EQ(ChannelGroup("A", 3, kRGBA, ChannelGroup::Average).Integrate(v), average);
  EXPECT_EQ(ChannelGroup("P", 3, kRGBA, ChannelGroup::Plain).Integrate(v), average);  // plain: the average
  // With one channel the type is passed over: 0.1 comes back as it is, not weighted by 0.299.
  EXPECT_EQ(ChannelGroup("1", 1, kRGBA, ChannelGroup::Luminance).Integrate(v), 0.1f);
  // A multiplication by the float nearest 1/3, not a division by 3.
  const float w[] = {1.0f, 1.0f, 1.0f};
  EXPECT_EQ(ChannelGroup::GreyAverage(w[0], w[1], w[2]), 3.0f * 0.33333334f);
}

TEST(ChannelGroup, GreyRulesKeepTheirOrderOfOperations) {
  // For these values every other order gives another float: summing green and blue
  // first, forming the luminance in double or with fused multiply-adds, dividing the
  // sum by 3, or adding it up in double.
  const float v[] = {0.815f, 0.308f, 0.671f};
  // Hex literals name one exact float, here about 0.500975 and below about 0.598, so a difference
  // in the last bit fails.
  EXPECT_EQ(ChannelGroup("L", 3, kRGBA, ChannelGroup::Luminance).Integrate(v), 0x1.007fcap-1f);
  EXPECT_EQ(ChannelGroup("A", 3, kRGBA, ChannelGroup::Average).Integrate(v), 0x1.322d1p-1f);
  float colour[4] = {};
  float alpha = 0;
  ChannelGroup("L", 3, kRGBA, ChannelGroup::Luminance).Integrate(alpha, colour, v);
  EXPECT_EQ(alpha, 0x1.007fcap-1f);
  EXPECT_EQ(colour[1], 0x1.007fcap-1f);
}

// One row of input and expected output. The fourth colour slot and alpha are separate results:
// three plain channels set colour[3] to 1 yet leave alpha alone, and two averaged channels give
// the first value, 0.2, not 0.3.
struct ColourCase {
  int count;
  ChannelGroup::groupType type;
  float colour[4];
  float alpha;
};

TEST(ChannelGroup, ColourAndAlphaForm) {
  const float values[] = {0.2f, 0.4f, 0.6f, 0.8f};
  const float grey = ChannelGroup::GreyAverage(0.2f, 0.4f, 0.6f);
  const float luma = ChannelGroup::GreyLuminance(0.2f, 0.4f, 0.6f);
  const ColourCase cases[] = {
      {4, ChannelGroup::Plain, {0.2f, 0.4f, 0.6f, 0.8f}, 0.8f},
      {3, ChannelGroup::Plain, {0.2f, 0.4f, 0.6f, 1.0f}, -5.0f},  // alpha as the caller set it
      {3, ChannelGroup::Average, {grey, grey, grey, 1.0f}, grey},
      {3, ChannelGroup::Luminance, {luma, luma, luma, 1.0f}, luma},
      {1, ChannelGroup::Plain, {0.2f, 0.2f, 0.2f, 1.0f}, 0.2f},
      {2, ChannelGroup::Average, {0.2f, 0.2f, 0.2f, 1.0f}, 0.2f},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " type " << c.type);
    ChannelGroup group("G", c.count, kRGBA, c.type);
    // Neither -1 nor -5 can come out of the sampled values, so a slot left unwritten shows up.
    float colour[4] = {-1, -1, -1, -1};
    float alpha = -5.0f;
    group.Integrate(alpha, colour, values);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], c.colour[i]) << i;
    EXPECT_EQ(alpha, c.alpha);
  }
}

TEST(ChannelGroup, WholePixelFormsPickByIndexWithoutGrey) {
  // Each value is 10 plus its index, so a result tells which channel was read: idx[0] = 5 gives
  // red 15.
  const float pixel[] = {10, 11, 12, 13, 14, 15};
  const int idx[] = {5, 3, 1, 0};
  float r = 0, g = 0, b = 0, a = -1;
  ChannelGroup("RGBA", 4, idx, ChannelGroup::Plain).Integrate(&r, &g, &b, &a, pixel);
  EXPECT_EQ(r, 15);
  EXPECT_EQ(g, 13);
  EXPECT_EQ(b, 11);
  EXPECT_EQ(a, 10);
  a = -1;
  ChannelGroup("Luminance", 3, idx, ChannelGroup::Luminance).Integrate(&r, &g, &b, &a, pixel);
  EXPECT_EQ(r, 15);
  EXPECT_EQ(g, 13);
  EXPECT_EQ(b, 11);
  EXPECT_EQ(a, -1);
  ChannelGroup(std::string("Y"), 4, ChannelGroup::Plain).Integrate(&r, &g, &b, &a, pixel);
  EXPECT_EQ(r, 14);
  EXPECT_EQ(g, 14);
  EXPECT_EQ(b, 14);
  EXPECT_EQ(a, -1);

  float whole[] = {1, 2, 3, 4};
  float *pr = nullptr, *pg = nullptr, *pb = nullptr;
  // This form hands out addresses inside the caller's array, not copies, so they last no longer
  // than that array.
  ChannelGroup(std::string("Y"), 2, ChannelGroup::Plain).Integrate(&pr, &pg, &pb, whole);
  EXPECT_EQ(pr, &whole[2]);
  EXPECT_EQ(pg, &whole[2]);
  EXPECT_EQ(pb, &whole[2]);
  const int bgr[] = {2, 1, 0};
  ChannelGroup("BGR", 3, bgr, ChannelGroup::Plain).Integrate(&pr, &pg, &pb, whole);
  EXPECT_EQ(pr, &whole[2]);
  EXPECT_EQ(pg, &whole[1]);
  EXPECT_EQ(pb, &whole[0]);
}

TEST(LayerList, StartsWithOneUnnamedEmptyLayer) {
  LayerList list;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].GetName(), "");
  EXPECT_TRUE(list[0].empty());
}

TEST(LayerList, AddChannelGroupSortsByExactLayerNameInFirstUseOrder) {
  LayerList list;
  // Drops the unnamed layer a new list starts with, which would otherwise hold index 0.
  list.clear();
  list.addChannelGroup(new ChannelGroup(std::string("R"), 0, ChannelGroup::Plain), "diffuse");
  list.addChannelGroup(new ChannelGroup(std::string("Z"), 1, ChannelGroup::Plain), "depth");
  list.addChannelGroup(new ChannelGroup(std::string("G"), 2, ChannelGroup::Plain), "diffuse");
  list.addChannelGroup(new ChannelGroup(std::string("B"), 3, ChannelGroup::Plain), "Diffuse");
  // A null group adds nothing, not even its layer: the size stays 3.
  list.addChannelGroup(nullptr, "ignored");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].GetName(), "diffuse");
  EXPECT_EQ(list[1].GetName(), "depth");
  EXPECT_EQ(list[2].GetName(), "Diffuse");  // letter case makes a second layer
  EXPECT_EQ(groupNames(list[0]), (std::vector<std::string>{"R", "G"}));
  EXPECT_EQ(list[0][0]->ReferenceCount(), 1);
}

struct Tracked : ChannelGroup {
  static inline int deleted = 0;
  explicit Tracked(int index) : ChannelGroup(std::string("T"), index, ChannelGroup::Plain) {}
  ~Tracked() override { ++deleted; }
};

TEST(LayerList, CopiedLayersShareGroupsAndTheLastHolderDeletes) {
  Tracked::deleted = 0;
  auto* group = new Tracked(0);
  {
    LayerList list;
    list.addChannelGroup(group, "");
    // Copying a layer copies its holds, not its groups: the count goes from 1 to 2, and clearing
    // the list takes it back to 1.
    Layer copy = list[0];
    EXPECT_EQ(group->ReferenceCount(), 2);
    EXPECT_EQ(copy[0].get(), group);
    list.clear();
    EXPECT_EQ(Tracked::deleted, 0);
    EXPECT_EQ(group->ReferenceCount(), 1);
  }
  // The copy was the last holder and left scope at the brace, so the raw pointer is dead from here
  // on.
  EXPECT_EQ(Tracked::deleted, 1);
}

}  // namespace
