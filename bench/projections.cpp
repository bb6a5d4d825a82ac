// Projected samples per second for each projection of a placement, on one thread and on
// every core, beside the core's own bilinear lookup rate measured in the same run on a
// small tiled image (2048 x 2048 RGBA half, 64 x 64 tiles, every tile loaded before the
// timed loop). items_per_second is samples per second: one shader-entry evaluation of
// the placement (transform, falloff, projection proper, wrap step) for the projections,
// one EvaluateSpot on level 1 for the core. Each thread works through its own batch of
// points; the record a sample hands in is filled per sample on the thread's stack, as a
// renderer fills it (included in the figure). The UV projection samples a 32 x 32 grid of
// quads with 16 samples per quad in a row, so each thread reads a polygon's UVs once per
// 16 samples; uv-one-polygon keeps each thread on one quad, without refills.
#include <benchmark/benchmark.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "core/EXRProvider.h"
#include "core/zantoCoreImage.h"
#include "framework/ChannelGroup.h"
#include "framework/LightWave.h"
#include "mapping/Texture.h"
#include "platform/System.h"
#include "simhost/Access.h"
#include "simhost/Host.h"
#include "simhost/Meshes.h"
#include "simhost/Scene.h"

namespace {

constexpr int kImage = 2048;
constexpr int kTile = 64;
constexpr int kBatch = 1 << 16;  // samples per thread and iteration
constexpr int kQuads = 32;       // UV grid
constexpr int kPerQuad = 16;

// ---- the core's bilinear lookups, the peer ----

zantoCoreImage& image() {
  static std::unique_ptr<zantoCoreImage> img = [] {
    const std::string path = bench::freshRGBAHalf("projections-2048.exr", kImage, kTile);
    auto opened = std::make_unique<zantoCoreImage>(path.c_str());
    if (!opened->GetSource()) throw std::runtime_error("cannot open " + path);
    return opened;
  }();
  return *img;
}

const ChannelGroup* rgba() { return image().GetSource()->GetLayers(false)[0][0].get(); }

void CoreBilinear(benchmark::State& state) {
  const zantoCoreImage& img = image();
  const ChannelGroup* group = rgba();
  const double texel = 1.0 / (kImage / 2);  // level 1: bilinear
  float colour[4], alpha = 0;
  // Load every tile of the level, untimed.
  for (int y = 0; y < kImage / 2; y += 8)
    for (int x = 0; x < kImage / 2; x += 8)
      img.EvaluateSpot(UVPoint((x + 0.5) * texel, (y + 0.5) * texel), texel, texel, 1.0, group, colour, alpha,
                       CI_Repeat, CI_Repeat);
  const int rowOffset = state.thread_index() * 37;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const int px = i % 1024, py = (i / 1024 + rowOffset) % 1024;
      sum += img.EvaluateSpot(UVPoint((px + 0.25) * texel, (py + 0.25) * texel), texel, texel, 1.0, group, colour,
                              alpha, CI_Repeat, CI_Repeat);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// ---- the projections ----

// The host, a camera, an object with a UV-mapped grid and one placement per projection,
// made once for the process.
struct Scene {
  simhost::Host host;
  std::unique_ptr<hkit::ChannelGroup> parent;
  std::vector<std::unique_ptr<Texture>> textures;
  std::vector<simhost::SampleOnPolygon> uvSamples;
  std::vector<LWShaderAccess> uvAccess;
  std::vector<std::array<double, 3>> points;
  LWItemID object = nullptr;

  Scene() {
    host.setSystemID(simhost::Host::kLayout);
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    simhost::Scene& scene = host.service<simhost::Scene>();
    simhost::Meshes& meshes = host.service<simhost::Meshes>();
    LWItemID camera = scene.addItem(hostapi::kCameraItem, "Camera");
    scene.setPosition(camera, {0, 0, -5});
    scene.setRenderThreads(platform::processorCount());
    object = scene.addObject("Grid", "/grid.lwo", "Grid");
    scene.addVMap(hostapi::kTextureVMap, "uv");
    meshes.addVMap(object, hostapi::kTextureVMap, "uv", 2);
    std::vector<st_GCoreVertex*> v;
    for (int j = 0; j <= kQuads; ++j)
      for (int i = 0; i <= kQuads; ++i) {
        v.push_back(meshes.addVertex(object, {float(i) / kQuads, float(j) / kQuads, 0}));
        meshes.setValue(object, hostapi::kTextureVMap, "uv", v.back(), {float(i) / kQuads, float(j) / kQuads});
      }
    auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * (kQuads + 1) + i)]; };
    for (int j = 0; j < kQuads; ++j)
      for (int i = 0; i < kQuads; ++i) {
        st_GCorePolygon* q = meshes.addPolygon(object, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        for (int k = 0; k < kPerQuad; ++k) {
          const float s = (k % 4 + 0.5f) / 4, t = (k / 4 + 0.5f) / 4;
          uvAccess.push_back(simhost::shaderAccess({object, q, {(1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t}}));
        }
      }
    // Points on a unit sphere in front of the camera, in a scanline order.
    for (int i = 0; i < kBatch; ++i) {
      const double a = (i % 256) / 256.0 * 3.0 - 1.5, b = (i / 256) / 256.0 * 2.8 - 1.4;
      points.push_back({std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b)});
    }
    parent = std::make_unique<hkit::ChannelGroup>("bench", nullptr);
    for (int type = 0; type <= Texture::UV; ++type) {
      auto t = std::make_unique<Texture>(nullptr, *parent, "zantoMap");
      t->SetProjection(static_cast<Texture::TxType>(type));
      t->getRotation().SetValue(hkit::Vector3<double>(0.3, 0.2, 0.1));
      t->getSize().SetValue(hkit::Vector3<double>(2, 2, 2));
      t->setUVMapName("uv");
      t->NewTime(0);
      textures.push_back(std::move(t));
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// samePolygon: the UV samples of one quad only, so no sample refills its thread's cache
// (the UV arithmetic alone, without the host's mesh reads).
void Projection(benchmark::State& state, Texture::TxType type, bool samePolygon = false) {
  Scene& s = scene();
  const Texture& texture = *s.textures[static_cast<std::size_t>(type)];
  double sum = 0;
  int failed = 0;
  if (type == Texture::UV) {
    const std::size_t n = samePolygon ? kPerQuad : s.uvAccess.size();
    const std::size_t start = static_cast<std::size_t>(state.thread_index()) * kPerQuad * 7 % n;
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        LWShaderAccess a = s.uvAccess[(start + static_cast<std::size_t>(i)) % n];
        a.threadNumber = state.thread_index();
        SpotGeometry spot(0.01);
        double w = 1;
        if (texture.Evaluate(&a, spot, w))
          sum += spot.uv.u + spot.UScale;
        else
          ++failed;
      }
    }
  } else {
    LWShaderAccess a{};
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        const std::array<double, 3>& p = s.points[static_cast<std::size_t>(i)];
        for (int k = 0; k < 3; ++k) {
          a.objectPos[k] = a.worldPos[k] = p[static_cast<std::size_t>(k)];
          a.normalBeforeBump[k] = p[static_cast<std::size_t>(k)];
        }
        SpotGeometry spot(0.01);
        double w = 1;
        if (texture.Evaluate(&a, spot, w))
          sum += spot.uv.u + spot.UScale;
        else
          ++failed;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["failed"] = benchmark::Counter(failed, benchmark::Counter::kAvgThreads);
}

void Register() {
  const int cores = platform::processorCount();
  struct Kind {
    const char* name;
    Texture::TxType type;
  } kinds[] = {{"planar", Texture::Planar},   {"cubic", Texture::Cubic}, {"cylindrical", Texture::Cylindrical},
               {"spherical", Texture::Spherical}, {"front", Texture::Front}, {"uv", Texture::UV}};
  benchmark::RegisterBenchmark("core/bilinear", CoreBilinear)->Threads(1)->Threads(cores)->UseRealTime();
  benchmark::RegisterBenchmark("projection/uv-one-polygon",
                               [](benchmark::State& st) { Projection(st, Texture::UV, true); })
      ->Threads(1)
      ->Threads(cores)
      ->UseRealTime();
  for (const Kind& k : kinds)
    benchmark::RegisterBenchmark((std::string("projection/") + k.name).c_str(),
                                 [type = k.type](benchmark::State& st) { Projection(st, type); })
        ->Threads(1)
        ->Threads(cores)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
