/*
 * Computes the weight by which a texture fades with distance from the origin of the point it is
 * given. The parameter vector_ holds a rate per axis and type_ selects how the axes combine.
 * NewTime must come before Evaluate, which reads the vector's current components. Load and Save
 * use two blocks of their own, separate from the placement's table.
 */
#include "mapping/TextureFalloff.h"

#include <cmath>

#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace {
const LWBlockIdent kTypeBlock{hostapi::fourCC('F', 'L', 'T', 'Y'), "FalloffType"};
const LWBlockIdent kValueBlock{hostapi::fourCC('F', 'L', 'V', 'A'), "FalloffValue"};
const LWBlockIdent kBlocks[] = {kTypeBlock, kValueBlock, {0, nullptr}};
}  // namespace

TextureFalloff::TextureFalloff(const hkit::ChannelGroup& parent, const char* pluginName)
    : group_("Falloff", parent) {
  // The zero default means no falloff: Evaluate then returns false with weight 1.
  vector_ = std::make_unique<hkit::VParm>(hostapi::kParmDistance | hostapi::kParmVector, "", pluginName ? pluginName : "", group_,
                                          hkit::Vector3<double>(0, 0, 0));
}

// Removes the parameter before its group, whatever order the members are declared in.
TextureFalloff::~TextureFalloff() { vector_.reset(); }

TextureFalloff& TextureFalloff::operator=(const TextureFalloff& other) {
  if (this == &other) return *this;
  *vector_ = *other.vector_;
  type_ = other.type_;
  return *this;
}

void TextureFalloff::NewTime(double time) { vector_->Evaluate(time); }

// False means that no falloff applies, and the weight is then 1. The unnamed flag has no effect.
bool TextureFalloff::Evaluate(hkit::Point3<double> p, bool, double& weight) const {
  weight = 1.0;
  const double fx = vector_->x, fy = vector_->y, fz = vector_->z;
  if (fx == 0 && fy == 0 && fz == 0) return false;
  double d = 0;
  switch (type_) {
    case 0:
      // Sum of the axis distances: rates (0.5, 0.25, 0) at point (1, 1, 0) give 0.75 and weight
      // 0.25.
      d = std::fabs(p.x * fx) + std::fabs(p.y * fy) + std::fabs(p.z * fz);
      break;
    case 1:
      // Straight-line distance after scaling: rates (0.3, 0.4, 0) at (1, 1, 0) give 0.5 and weight
      // 0.5.
      d = std::sqrt((p.x * fx) * (p.x * fx) + (p.y * fy) * (p.y * fy) + (p.z * fz) * (p.z * fz));
      break;
    case 2:
      if (fx == 0) return false;
      // Keeps its sign, so the fade is one-sided: with rate 0.1, x = 4 gives weight 0.6, while x =
      // -4 gives 1.4, clamped to 1.
      d = p.x * fx;
      break;
    case 3:
      if (fy == 0) return false;
      d = p.y * fy;
      break;
    case 4:
      if (fz == 0) return false;
      d = p.z * fz;
      break;
    default:  // a type from a damaged scene, negative ones too
      return false;
  }
  // If d is not a number, fmax picks 0 and the weight is 0.
  weight = std::fmin(std::fmax(1.0 - d, 0.0), 1.0);
  return true;
}

const char* TextureFalloff::Save(const hkit::SaveState& state) {
  const short type = static_cast<short>(type_);
  state.beginBlk(kTypeBlock, true);
  state.writeI2(&type, 1);
  state.endBlk();
  state.WriteItem(kValueBlock, *vector_, false);
  return nullptr;
}

const char* TextureFalloff::Load(const hkit::LoadState& state) {
  while (FourCC id = state.findBlk(kBlocks)) {
    if (id == kTypeBlock.id) {
      short type = 0;
      // Stored unchecked; Evaluate treats an unknown type as no falloff.
      if (state.readI2(&type, 1) == 1) type_ = type;
    } else if (id == kValueBlock.id) {
      state.read(*vector_);
    }
    state.endBlk();
  }
  return nullptr;
}

void* TextureFalloff::DataGet(unsigned int vid) {
  if (vid == kVectorId) return vector_->getID();
  if (vid == kTypeId) return &type_;
  return nullptr;
}

int TextureFalloff::DataSet(unsigned int vid, void* value) {
  // The control works on the parameter through the id from DataGet, so there is nothing to store
  // and value is not read.
  if (vid == kVectorId) return 1;
  if (vid == kTypeId) {
    if (!value) return 0;
    const int type = *static_cast<const int*>(value);
    if (type < 0 || type >= kTypes) return 0;
    type_ = type;
    return 1;
  }
  return 0;
}
