// The front every node evaluation runs before its own sampling: the spot size from the
// ray and the texture quality, the level-of-detail blending value, and a private clone
// of the projection with the connected placement inputs written into it.
//
// Render threads, many at once on one node: everything lives in the caller's NodeSample
// (the clone included, destroyed with it on every path); the node is only read. The
// values read from the plug-in base were prepared by its NewTime.
#pragma once
#include <memory>

#include "core/Wrap.h"
#include "hostapi/handlers.h"
#include "mapping/SpotGeometry.h"
#include "mapping/TextureProjection.h"
#include "mapping/zantoMapPlugin.h"
#include "nodes/zantoCachedNode.h"

namespace zantoNodes {

// Multipliers of the spot size.
constexpr double kImageNodeLowRes = 8.0;
constexpr double kOtherNodesLowRes = 25.0;
constexpr double kFPrimeSpot = 1e-08;  // the host's spot size under FPrime
constexpr double kFPrimeFactor = 25.0;

struct NodeSample {
  SpotGeometry spot;
  double lod = 0.0;  // level-of-detail blending
  std::unique_ptr<TextureProjection> projection;
  CI_Tile uTile = CI_Repeat;
  CI_Tile vTile = CI_Repeat;
};

// The spot size of a sample before the projection: k x d, k = 1 / quality (times the
// low-resolution multiplier in a preview or in Modeler with "Low Res Preview" on), d the
// ray's footprint distance times the pixel angle; fprime (0: none, the image node: its
// factor of this frame) when the host marks the spot as FPrime's; times the object's
// scale entry outside Modeler. quality: the value in use (envelope or input).
double spotSize(const zantoMapPlugin& plugin, const LWNodalAccess& access, double quality, double lowRes,
                double fprime);

// Steps up to the projection: false (nothing is to be written) without an image, a
// channel group or a projection. Otherwise the sample holds the spot, the blending
// value, the clone with the connected "Scale", "Position", "Rotation", tile and offset
// inputs written in, and the clone's wrap modes.
bool beginSample(const zantoMapPlugin& plugin, const CommonInputs& inputs, const LWNodalAccess* access, double lowRes,
                 double fprime, NodeSample& sample);

// The clone's node evaluation: fills u, v, the tangents and scales; false when the
// sample has no projection.
inline bool placeSample(const LWNodalAccess* access, NodeSample& sample) {
  return sample.projection && sample.projection->Evaluate(access, sample.spot);
}

// The shading normal bent by a bump: (N - b) / |N - b|; N itself where that length is 0
// or no number (a bump that cancels the normal).
void bentNormal(const double* N, const hkit::Vector3<double>& b, double* out);

// The value of a connected scalar input, else `fallback`.
double scalarOr(const hkit::LWNodeInput* input, const LWNodalAccess* access, double fallback);

}  // namespace zantoNodes
