/*
 * Folds the samples of one pixel into colour and alpha or into grey, and files groups under named
 * layers. Constructors funnel into one that checks and copies the indexes. Two Integrate forms
 * take values already in group order and ignore the indexes; the other two take a whole pixel and
 * look each channel up through them.
 */
#include "core/ChannelGroup.h"

#include <stdexcept>

namespace {

// Runs in the initialiser list, so a refused group is never constructed. The index values are not
// checked: callers keep them inside the pixel they later pass.
std::vector<std::int32_t> checkedIndexes(int count, const int* indexes) {
  // Every Integrate form reads index 0.
  if (count < 1 || !indexes) throw std::invalid_argument("a channel group needs at least one channel");
  return std::vector<std::int32_t>(indexes, indexes + count);
}

}  // namespace

ChannelGroup::ChannelGroup(std::string name, int count, const int* indexes, groupType type)
    : krv::ReferenceCounted(), krv::Nameable(std::move(name)), type_(type), count_(count), indexes_(checkedIndexes(count, indexes)) {}

// The address of the parameter is enough, because the indexes are copied before this returns.
ChannelGroup::ChannelGroup(std::string name, int index, groupType type)
    : ChannelGroup(std::move(name), 1, &index, type) {}

ChannelGroup::ChannelGroup(const char* name, int count, const int* indexes, groupType type)
    : ChannelGroup(std::string(name ? name : ""), count, indexes, type) {}

void ChannelGroup::Integrate(float& alpha, float* colour, const float* values) const {
  colour[0] = values[0];
  if (count_ == 4) {
    colour[1] = values[1];
    colour[2] = values[2];
    colour[3] = values[3];
    alpha = values[3];
  } else if (count_ == 3) {
    colour[1] = values[1];
    colour[2] = values[2];
    if (type_ == Average || type_ == Luminance) {
      // Computed from values, not colour, then spread: a luminance group turns (1, 0, 0) into
      // 0.299 for red, green, blue and alpha.
      const float grey = Integrate(values);
      alpha = grey;
      colour[0] = colour[1] = colour[2] = grey;
    }
    colour[3] = 1.0f;
  } else {
    colour[1] = colour[2] = values[0];
    alpha = values[0];
    colour[3] = 1.0f;
  }
}

float ChannelGroup::Integrate(const float* values) const {
  // A group of two counts as one channel. With four, values[3] stays out of the grey: (0.2, 0.4,
  // 0.6, 1) averages to 0.4.
  if (count_ < 3) return values[0];
  if (type_ == Luminance) return GreyLuminance(values[0], values[1], values[2]);
  return GreyAverage(values[0], values[1], values[2]);
}

// With indexes {3, 2, 1, 0}, red comes from pixel[3] and alpha from pixel[0]. Without a fourth
// channel *a keeps what the caller put there.
void ChannelGroup::Integrate(float* r, float* g, float* b, float* a, const float* pixel) const {
  if (count_ == 4 || count_ == 3) {
    *r = pixel[indexes_[0]];
    *g = pixel[indexes_[1]];
    *b = pixel[indexes_[2]];
    if (count_ == 4) *a = pixel[indexes_[3]];
  } else {
    *r = *g = *b = pixel[indexes_[0]];
  }
}

void ChannelGroup::Integrate(float** r, float** g, float** b, float* pixel) const {
  if (count_ == 3 || count_ == 4) {
    *r = &pixel[indexes_[0]];
    *g = &pixel[indexes_[1]];
    *b = &pixel[indexes_[2]];
  } else {
    *r = *g = *b = &pixel[indexes_[0]];
  }
}

void LayerList::addChannelGroup(ChannelGroup* group, std::string layerName) {
  // Counted at once, so the group is freed should a new layer fail to allocate.
  krv::Reference<ChannelGroup> reference(group);
  if (!group) return;
  for (Layer& layer : *this) {
    if (layer.GetName() == layerName) {
      layer.push_back(std::move(reference));
      return;
    }
  }
  // No layer matched, so the name is still intact to move, and back() is the new layer.
  emplace_back(std::move(layerName));
  back().push_back(std::move(reference));
}
