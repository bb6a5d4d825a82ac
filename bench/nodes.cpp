// Samples per second through the image node's evaluation on cache hits, beside the bare
// EvaluateSpot on the same footprints and the projection clone alone, in the same run, on
// one thread and on every core. The node is the module's own "NodeHandler" "zantoMapPro",
// made and called through the handler record the host fills (create on a new editor node,
// Init, NewTime, the evaluate callback with its guard) for its "Colour" output, over a
// 2048 x 2048 RGBA half image (64 x 64 tiles) whose tiles of level 1 are loaded before the
// timed loop. One node sample is the whole node road: the spot from the camera ray, a
// heap clone of the planar projection with the (unconnected) placement inputs asked,
// the node entry of the projection and its wrap step, EvaluateSpot, the host's blend over
// the background and the output; the ray length is chosen so that the spot is one texel
// of level 1 and both roads read level 1 bilinearly (the setup checks that both give the
// same colour). Each thread fills every record on its stack and walks its own rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/BenchFiles.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "framework/LightWave.h"
#include "nodes/zantoMapNode.h"
#include "platform/System.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Module.h"
#include "simhost/NodeServices.h"
#include "simhost/Scene.h"

namespace {

constexpr int kImage = 2048;
constexpr int kTile = 64;
constexpr int kLevel1 = kImage / 2;
constexpr int kBatch = 1 << 16;  // samples per thread and iteration
constexpr double kTexel = 1.0 / kLevel1;

struct Setup {
  simhost::Host host;
  simhost::Module module;
  std::unique_ptr<simhost::HandlerServer> server;
  HostInstance instance = nullptr;
  zantoMapNode* node = nullptr;
  HostOutputID colour = nullptr;
  const zantoCoreFuncs* core = nullptr;
  zantoCoreImage* image = nullptr;
  ChannelGroup* group = nullptr;
  double blend = 0;
  LWItemID camera = nullptr;
  double rayLength = 1;

  Setup() {
    host.setSystemID(simhost::Host::kLayout);
    host.setProductInfo(simhost::Host::productInfoFor(9, 6));
    if (!module.loadLinked(&_mod_descrip)) throw std::runtime_error(module.error());
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    auto& scene = host.service<simhost::Scene>();
    camera = scene.addItem(hostapi::kCameraItem, "Camera");
    scene.setResolution(camera, 640, 480);
    scene.setZoomFactor(camera, 2.0);
    scene.setRenderCamera(camera);
    const ServerRecord* handler = module.find(hostapi::kNodeHandlerClass, "zantoMapPro");
    if (!handler) throw std::runtime_error("no image node");
    server = std::make_unique<simhost::HandlerServer>(simhost::HandlerKind::Node, handler->activate);
    if (server->activate(hostapi::kNodeHandlerVersion) != hostapi::kActivated)
      throw std::runtime_error("the image node refused its activation");
    instance = server->create();
    node = static_cast<zantoMapNode*>(instance);
    const std::string path = bench::freshRGBAHalf("nodes-2048.exr", kImage, kTile);
    if (!node->getImageInstance().loadImage(path)) throw std::runtime_error("the node took no image " + path);
    server->init(instance, 1);
    server->newTime(instance, 0, 0.0);
    if (node->getCameraItem() != camera || !(node->getPixelAngle() > 0)) throw std::runtime_error("no render camera");
    rayLength = kTexel / node->getPixelAngle();
    colour = node->outputID(zantoMapNode::Colour);
    core = node->getCore();
    image = node->getImageInstance().getImage();
    group = node->getImageInstance().getGroup();
    blend = node->getImageInstance().getOverlap()->x;
    if (!image || !group || !colour) throw std::runtime_error("no image, group or output");
    // Every tile of level 1 loaded, untimed; and the two roads give the same colour.
    for (int y = 0; y < kLevel1; y += 8)
      for (int x = 0; x < kLevel1; x += 8) {
        LWNodalAccess a = record(x, y);
        simhost::NodeServices::ValueSlot slot;
        slot.type = hostapi::kColourConnection;
        server->nodeRecord().evaluate(instance, &a, colour, simhost::NodeServices::valueOf(slot));
        float c[4] = {0, 0, 0, 0}, alpha = 0;
        bare(x, y, c, alpha);
        for (int k = 0; k < 3; ++k)
          if (slot.writes != 1 || std::fabs(static_cast<float>(slot.values[k]) - c[k]) > 1e-6f)
            throw std::runtime_error("the node and the bare lookup disagree at " + std::to_string(x) + ", " +
                                     std::to_string(y));
      }
  }

  ~Setup() {
    server->cleanup(instance);
    server.reset();
    module.shutdown();
  }

  // The sample at a quarter texel past the texel centre (x, y) of level 1, on the X plane
  // of the default planar projection (u = z + 0.5, v = 0.5 - y), seen by the camera.
  LWNodalAccess record(int x, int y) const {
    LWNodalAccess a{};
    const double u = (x + 0.25) * kTexel, v = (y + 0.25) * kTexel;
    a.objectPos[2] = a.worldPos[2] = u - 0.5;
    a.objectPos[1] = a.worldPos[1] = 0.5 - v;
    a.normal[0] = 1.0;
    a.rayLength = rayLength;
    a.sourceID = camera;
    a.spotSize = kTexel;
    return a;
  }
  float bare(int x, int y, float* c, float& alpha) const {
    return core->zc_evaluateSpot(image, UVPoint((x + 0.25) * kTexel, (y + 0.25) * kTexel), kTexel, kTexel, blend, group,
                                 c, alpha, CI_Repeat, CI_Repeat);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void NodeColour(benchmark::State& state) {
  Setup& s = setup();
  auto* evaluate = s.server->nodeRecord().evaluate;
  const int rowOffset = state.thread_index() * 37;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      LWNodalAccess a = s.record(i % kLevel1, (i / kLevel1 + rowOffset) % kLevel1);
      simhost::NodeServices::ValueSlot slot;
      slot.type = hostapi::kColourConnection;
      evaluate(s.instance, &a, s.colour, simhost::NodeServices::valueOf(slot));
      sum += slot.values[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BareEvaluateSpot(benchmark::State& state) {
  Setup& s = setup();
  const int rowOffset = state.thread_index() * 37;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      float c[4] = {0, 0, 0, 0}, alpha = 0;
      sum += s.bare(i % kLevel1, (i / kLevel1 + rowOffset) % kLevel1, c, alpha) + c[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The heap copy every node sample makes, alone.
void ProjectionClone(benchmark::State& state) {
  Setup& s = setup();
  const Texture* texture = s.node->getImageInstance().getTexture();
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
      sum += clone->size.x;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

int main(int argc, char** argv) {
  const int cores = platform::processorCount();
  // Interleaved, so that all three see the same machine load.
  for (int threads : {1, cores}) {
    benchmark::RegisterBenchmark("bare/EvaluateSpot", BareEvaluateSpot)->Threads(threads)->UseRealTime();
    benchmark::RegisterBenchmark("node/Colour", NodeColour)->Threads(threads)->UseRealTime();
    benchmark::RegisterBenchmark("projection/Clone", ProjectionClone)->Threads(threads)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  setup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
