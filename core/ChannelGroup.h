// Channel groups and layers: what a user picks and what the sampler delivers is a named
// set of one, three or four channel indexes folded into a colour with alpha or into one
// grey value. Groups are built when an image is opened and only read afterwards, without
// locks; their reference counts change only while layers are built, copied or cleared.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Nameable.h"
#include "framework/ReferenceCounted.h"

// The count is the first base: with it at an offset, g++ 12 takes the delete through
// the count (speculatively devirtualised) for a free of a non-heap pointer.
class ChannelGroup : public krv::ReferenceCounted, public krv::Nameable {
 public:
  // How three channels become grey.
  enum groupType : std::int32_t { Plain = 0, Average = 1, Luminance = 2 };

  // count indexes into the image's channel list, in group order (red, green, blue,
  // alpha). A count below 1 (or no indexes) is refused with std::invalid_argument.
  ChannelGroup(std::string name, int count, const int* indexes, groupType type);
  ChannelGroup(std::string name, int index, groupType type);
  // A null name gives the empty name.
  ChannelGroup(const char* name, int count, const int* indexes, groupType type);

  groupType GetType() const { return type_; }
  int GetNumChannels() const { return count_; }
  int GetIndex(int k) const { return indexes_[static_cast<std::size_t>(k)]; }

  // Colour (four entries) and alpha of one sample from group-ordered values.
  // colour[0] = values[0]; four channels: colour = values, alpha = values[3]; three:
  // colour[1..2] = values[1..2], average and luminance groups write their grey to alpha
  // and colour[0..2], plain groups leave alpha alone, colour[3] = 1; one: colour[0..2] =
  // alpha = values[0], colour[3] = 1.
  void Integrate(float& alpha, float* colour, const float* values) const;
  // Grey of group-ordered values: values[0] below three channels, else luminance for
  // luminance groups and the average for every other type.
  float Integrate(const float* values) const;
  // Picks r, g, b (and a for four channels) from a whole pixel, one value per image
  // channel; never converts to grey.
  void Integrate(float* r, float* g, float* b, float* a, const float* pixel) const;
  // Points r, g, b into a whole pixel; a group of other than three or four channels
  // points all three at its one channel.
  void Integrate(float** r, float** g, float** b, float* pixel) const;

  // The grey rules, single precision, in this order of operations.
  static float GreyLuminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
  static float GreyAverage(float r, float g, float b) { return (r + g + b) * 0.33333334f; }

 private:
  groupType type_;
  std::int32_t count_;
  std::vector<std::int32_t> indexes_;
};

// A named, ordered list of counted group references; copies share the groups.
class Layer : public std::vector<krv::Reference<ChannelGroup>>, public krv::Nameable {
 public:
  explicit Layer(std::string name = {}) : krv::Nameable(std::move(name)) {}
};

// The layers of one image source. A new list holds one layer named "" with no groups.
class LayerList : public std::vector<Layer> {
 public:
  LayerList() { emplace_back(""); }

  // Appends the group (taken over: the caller holds no reference of its own) to the
  // first layer of exactly that name, creating the layer at the end when there is none.
  // A null group adds nothing.
  void addChannelGroup(ChannelGroup* group, std::string layerName);
};
