// Samples per second through the texture layer's evaluation on cache hits, beside the
// bare EvaluateSpot on the same footprints in the same run, on one thread and on every
// core. The layer is the module's own "TextureHandler" "zantoMapPro", made and called
// through the handler record the host fills (create, NewTime, the evaluate callback with
// its guard), over a 2048 x 2048 RGBA half image (64 x 64 tiles) whose tiles of level 1
// are loaded before the timed loop. One sample is one call of the host's evaluate entry:
// the spot rule, the planar projection and wrap step, EvaluateSpot, the colour
// correction and the output; the bare sample is one EvaluateSpot through the core table
// with the very point, extents, blending, group and wrap modes the layer hands it (the
// setup checks that both give the same colour). Each thread fills every record on its
// stack, as a renderer does, and walks its own rows of texels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/BenchFiles.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "framework/LightWave.h"
#include "hostapi/textures.h"
#include "platform/System.h"
#include "servers/zantoMapTexture.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Module.h"
#include "simhost/Textures.h"

namespace {

constexpr int kImage = 2048;
constexpr int kTile = 64;
constexpr int kLevel1 = kImage / 2;
constexpr int kBatch = 1 << 16;  // samples per thread and iteration
// A preview's spot of one texel of level 1 on a layer of size 1: the layer reads level 1
// bilinearly, as the bare lookup does.
constexpr double kTexel = 1.0 / kLevel1;

struct Setup {
  simhost::Host host;
  simhost::Module module;
  std::unique_ptr<simhost::HandlerServer> server;
  HostInstance instance = nullptr;
  const zantoCoreFuncs* core = nullptr;
  zantoCoreImage* image = nullptr;
  ChannelGroup* group = nullptr;
  double blend = 0;

  Setup() {
    host.setSystemID(simhost::Host::kLayout);
    if (!module.loadLinked(&_mod_descrip)) throw std::runtime_error(module.error());
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    const ServerRecord* handler = module.find(hostapi::kTextureHandlerClass, "zantoMapPro");
    if (!handler) throw std::runtime_error("no texture layer");
    server = std::make_unique<simhost::HandlerServer>(simhost::HandlerKind::Texture, handler->activate);
    if (server->activate(hostapi::kTextureHandlerVersion) != hostapi::kActivated)
      throw std::runtime_error("the texture layer refused its activation");
    auto& textures = host.service<simhost::Textures>();
    const HostTextureLayerID layer = textures.addLayer(textures.addTexture(), hostapi::kProceduralLayer);
    instance = server->create(layer);
    auto& layerObject = *static_cast<zantoMapTexture*>(instance);
    const std::string path = bench::freshRGBAHalf("render-2048.exr", kImage, kTile);
    if (!layerObject.getImageInstance().loadImage(path)) throw std::runtime_error("the layer took no image " + path);
    server->newTime(instance, 0, 0.0);
    core = layerObject.getCore();
    image = layerObject.getImageInstance().getImage();
    group = layerObject.getImageInstance().getGroup();
    blend = layerObject.getImageInstance().getOverlap()->x;
    if (!image || !group) throw std::runtime_error("no image or group");
    // Every tile of level 1 loaded, untimed; and the two roads give the same colour.
    for (int y = 0; y < kLevel1; y += 8)
      for (int x = 0; x < kLevel1; x += 8) {
        LWTextureAccess a = record(x, y);
        server->textureRecord().evaluate(instance, &a);
        float colour[4] = {0, 0, 0, 0}, alpha = 0;
        bare(x, y, colour, alpha);
        for (int c = 0; c < 4; ++c)
          if (std::fabs(static_cast<float>(a.colour[c]) - colour[c]) > 1e-6f)
            throw std::runtime_error("the layer and the bare lookup disagree at " + std::to_string(x) + ", " +
                                     std::to_string(y));
      }
  }

  ~Setup() {
    server.reset();
    module.shutdown();
  }

  // The sample at a quarter texel past the texel centre (x, y) of level 1.
  static LWTextureAccess record(int x, int y) {
    LWTextureAccess a{};
    const double u = (x + 0.25) * kTexel, v = (y + 0.25) * kTexel;
    a.texturePos[0] = u - 0.5;
    a.texturePos[1] = 0.5 - v;
    a.size[0] = a.size[1] = a.size[2] = 1.0;
    a.spotSize = kTexel;
    a.axis = 2;
    a.flags = hostapi::kTextureWantsColour;
    return a;
  }
  float bare(int x, int y, float* colour, float& alpha) const {
    return core->zc_evaluateSpot(image, UVPoint((x + 0.25) * kTexel, (y + 0.25) * kTexel), kTexel, kTexel, blend,
                                 group, colour, alpha, CI_Repeat, CI_Repeat);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void TextureLayer(benchmark::State& state) {
  Setup& s = setup();
  auto* evaluate = s.server->textureRecord().evaluate;
  const int rowOffset = state.thread_index() * 37;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      LWTextureAccess a = Setup::record(i % kLevel1, (i / kLevel1 + rowOffset) % kLevel1);
      sum += evaluate(s.instance, &a) + a.colour[0];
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
      float colour[4] = {0, 0, 0, 0}, alpha = 0;
      sum += s.bare(i % kLevel1, (i / kLevel1 + rowOffset) % kLevel1, colour, alpha) + colour[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

int main(int argc, char** argv) {
  const int cores = platform::processorCount();
  // Interleaved, so that both see the same machine load.
  for (int threads : {1, cores}) {
    benchmark::RegisterBenchmark("bare/EvaluateSpot", BareEvaluateSpot)->Threads(threads)->UseRealTime();
    benchmark::RegisterBenchmark("layer/Evaluate", TextureLayer)->Threads(threads)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  setup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
