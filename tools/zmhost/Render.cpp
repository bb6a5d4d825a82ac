/*
 * Renders a small scene through a plug-in module inside a simulated host, prints timing and memory
 * for each frame, and saves frame 0 as a PNG. The command line becomes a RenderRequest; render()
 * then builds the host, loads the module, makes the scene and picks the server for the requested
 * kind. A server's setUp must come first, because it fills the list of instances, one per object,
 * that init, newTime, render and cleanup then walk. Set-up works through the module's own panels,
 * finding controls by their labels, so a label or row the panel does not offer ends the run with a
 * message. A wrong request exits with 2, other reported failures with 1.
 */
#include "tools/zmhost/Render.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/zantoCoreFuncs.h"
#include "framework/SizeText.h"
#include "hostapi/textures.h"
#include "simhost/Directories.h"
#include "simhost/Envelopes.h"
#include "simhost/FileIO.h"
#include "simhost/FileRequests.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Monitors.h"
#include "simhost/PictureFile.h"
#include "simhost/Scene.h"
#include "simhost/Textures.h"
#include "tools/zmhost/RunDirectory.h"

namespace zmhost {

namespace {

using simhost::RenderScene;
using simhost::Vec3;

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : ", ") + r;
  return out;
}

// Turns a failed lookup into an exception, so the InstanceRender constructor can use the record
// directly in its initialisers. The servers are made inside the try block of render(), which
// prints the message and returns 1.
const ServerRecord& record(const simhost::Module& module, const char* className, const char* name) {
  const ServerRecord* r = module.find(className, name);
  if (!r) throw std::runtime_error(std::string("the module has no ") + className + " \"" + name + "\"");
  return *r;
}

// The picture under every object: the surface's base colour; no hit: the background.
constexpr std::array<float, 3> kBase{0.5f, 0.5f, 0.5f};
// Each frame's colours start out filled with this, so a pixel that no server writes keeps it.
constexpr std::array<float, 3> kBackground{0.08f, 0.08f, 0.1f};

// ---- the texture layer: one host texture per surface, with the layer in it ----

class TextureRender : public InstanceRender {
 public:
  TextureRender(simhost::Module& module, RenderScene& scene)
      : InstanceRender(module, scene, simhost::HandlerKind::Texture, hostapi::kTextureHandlerClass,
                       hostapi::kTextureInterfaceClass, "zantoMapPro", hostapi::kTextureHandlerVersion) {}

  void setUp(const RenderRequest& r) override {
    auto& host = *simhost::Host::current();
    auto& textures = host.service<simhost::Textures>();
    for (LWItemID object : scene_.objects()) {
      Use use;
      use.object = object;
      const HostTextureID texture = textures.addTexture();
      const HostTextureLayerID layer = textures.addLayer(texture, hostapi::kProceduralLayer);
      textures.setLayerGroup(layer, host.service<simhost::Envelopes>().createGroup(nullptr, "Texture"));
      host.service<simhost::Scene>().setChannelTexture(scene_.surface(object), "BaseColor", texture);
      // The host's own placement of the layer: the objects' unit boxes, along the axis.
      use.axis = axisFor(r.projection);
      use.centre = {0, 0, 0};
      use.size = {2, 2, 2};
      textures.setParam(layer, 0, use.centre.data());
      textures.setParam(layer, 2, use.size.data());
      textures.setParam(layer, 5, &use.axis);
      // add() takes its own copy of use, so the axis, centre and size must be complete before this
      // call. The host layer and the access records made in render() then describe the same
      // placement.
      simhost::XPanels::Panel& panel = add(use, layer, r);
      pickRowNamed(panel, controlLabelled(panel, "Projection"), "projection", r.projection);
    }
  }

  double render(const std::vector<RenderScene::Hit>& hits, int threads, std::vector<std::array<float, 3>>& colours,
                std::size_t& samples) override {
    // The first function builds a hit's access record from the placement setUp stored; the second
    // turns a record into the pixel's colour.
    return pass<LWTextureAccess>(
        hits, threads, colours, samples,
        [this](const RenderScene::Hit& h, const Use& u) { return scene_.textureAccess(h, u.centre, u.size, u.axis); },
        [](const LWTextureAccess& a) {
          // The layer over the surface's colour by its alpha.
          std::array<float, 3> c{};
          // Linear blend by the layer's alpha: over the base of 0.5, a layer colour of 1.0 at
          // alpha 0.25 gives 0.5 * 0.75 + 1.0 * 0.25 = 0.625. At alpha 0 the base shows unchanged.
          for (std::size_t k = 0; k < 3; ++k)
            c[k] = static_cast<float>(kBase[k] * (1.0 - a.colour[3]) + a.colour[k] * a.colour[3]);
          return c;
        });
  }
};

// ---- the shader: one instance per surface, writing the surface colour ----

class ShaderRender : public InstanceRender {
 public:
  ShaderRender(simhost::Module& module, RenderScene& scene)
      : InstanceRender(module, scene, simhost::HandlerKind::Shader, hostapi::kShaderHandlerClass,
                       hostapi::kShaderInterfaceClass, "zantoMapPro", hostapi::kShaderHandlerVersion) {}

  // Unlike the texture layer, the shader gets no placement from the host: the surface is passed as
  // the instance's context, and axis and scale go in through the panel.
  void setUp(const RenderRequest& r) override {
    for (LWItemID object : scene_.objects()) {
      Use use;
      use.object = object;
      simhost::XPanels::Panel& panel = add(use, scene_.surface(object), r);
      // The placement while the projection is still planar (which shows every field):
      // the objects' unit boxes along the axis the projection needs.
      panel.setInt(controlLabelled(panel, "Texture Axis"), axisFor(r.projection));
      // controlLabelled throws for a control that is hidden, so this has to stay ahead of the
      // projection row, which changes what the panel shows.
      panel.setEnvelope(controlLabelled(panel, "Scale"), 2, 2, 2);
      pickRowNamed(panel, controlLabelled(panel, "Projection"), "projection", r.projection);
      // Looked up after the projection is picked, and for uv alone, since asking for a field the
      // panel does not show would end the run.
      if (lower(r.projection) == "uv")
        pickRowNamed(panel, controlLabelled(panel, "UVMap"), "UV map", RenderScene::kUVMapName);
    }
  }

  double render(const std::vector<RenderScene::Hit>& hits, int threads, std::vector<std::array<float, 3>>& colours,
                std::size_t& samples) override {
    return pass<LWShaderAccess>(
        hits, threads, colours, samples, [this](const RenderScene::Hit& h, const Use&) { return scene_.shaderAccess(h, 0); },
        [](const LWShaderAccess& a) {
          // No blend with kBase here: the record's colour is taken as the finished surface colour.
          return std::array<float, 3>{static_cast<float>(a.colour[0]), static_cast<float>(a.colour[1]),
                                      static_cast<float>(a.colour[2])};
        });
  }
};

// ---- the command ----

int usage() {
  std::fprintf(stderr,
               "usage: zmhost render IMAGE OUT.png [--server texture|shader|node|nodeex|nmap]\n"
               "          [--output NAME (nodeex)]\n"
               "          [--projection planar|cubic|cylindrical|spherical|front|uv] [--size WxH]\n"
               "          [--threads N] [--frames N] [--module MODULE]\n"
               "       WxH: at most 4194304 pixels (2048 x 2048)\n");
  return 2;
}

// The most pixels a picture may have: 2048 x 2048 (about 2.5 GB of hits, shader records
// and colours at once).
constexpr long long kMaxPixels = 2048LL * 2048LL;

// Accepts a whole decimal number from 1 to limit and leaves value untouched otherwise. "12x" fails
// because end stops at the x, an empty string because end never moves, and a number too big for
// long because strtol then returns the largest long, which is above the limits used here.
bool positiveInt(const char* text, int limit, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > limit) return false;
  value = static_cast<int>(v);
  return true;
}

// Starts at argv[2], after the program and the command name. A repeated option overwrites the
// earlier one, and r may be partly filled when this returns false.
bool parse(int argc, char** argv, RenderRequest& r) {
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the operand, so the loop does not read it again as an argument; null when the
    // option is the last word.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--server" || a == "--projection" || a == "--module" || a == "--output") {
      const char* t = value();
      if (!t) return false;
      (a == "--server" ? r.server : a == "--projection" ? r.projection : a == "--output" ? r.output : r.module) = t;
    } else if (a == "--size") {
      const char* t = value();
      if (!t) return false;
      const std::string s = t;
      const std::size_t x = s.find('x');
      // "640x480" splits at index 3 into "640" and "480". "640x480x2" is refused, because the
      // second part "480x2" does not end after its digits.
      if (x == std::string::npos || !positiveInt(s.substr(0, x).c_str(), 16384, r.width) ||
          !positiveInt(s.substr(x + 1).c_str(), 16384, r.height))
        return false;
      // Every pixel's hit, record and colour stay in memory for a frame: a picture past
      // this would fail to allocate (and end the process) or crowd the machine out.
      if (static_cast<long long>(r.width) * r.height > kMaxPixels) return false;
    } else if (a == "--threads" || a == "--frames") {
      const char* t = value();
      if (!t || !positiveInt(t, a == "--threads" ? 1024 : 100000, a == "--threads" ? r.threads : r.frames))
        return false;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is not caught here and counts as a positional argument.
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return false;
  r.image = positional[0];
  r.out = positional[1];
  return true;
}

int render(const RenderRequest& r) {
  // Declared first so that it is destroyed last, after the module and the scene that work with it.
  simhost::Host host;
  host.setSystemID(simhost::Host::kLayout);
  host.setProductInfo(simhost::Host::productInfoFor(9, 6, 0x100));
  RunDirectory run;
  if (run.path.empty()) {
    std::fprintf(stderr, "zmhost: cannot make a settings directory\n");
    return 1;
  }
  useRunDirectory(host, run);
  std::error_code ec;
  auto& messages = host.service<simhost::Messages>();
  // A picture the core cannot open is converted with the panel's settings as they
  // stand; an existing file of that name is kept (the question is answered no).
  host.service<simhost::XPanels>().setUnscriptedAnswer(1);
  messages.setFallbackAnswer(0);

  simhost::Module module;
  const zantoCoreFuncs* zc = loadCoreModule(module, r.module);
  if (!zc) return 1;
  // hardware_concurrency may return 0 when the count is unknown; the max keeps at least one
  // thread.
  const int threads = r.threads > 0 ? r.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int status = 0;
  {
    // The enclosing block destroys the server and the scene before module.shutdown() is called
    // below it.
    RenderScene scene(host, r.width, r.height, r.frames, threads);
    std::unique_ptr<RenderServer> server;
    try {
      // The other kinds ignore the output name, so it is refused here rather than silently
      // dropped.
      if (!r.output.empty() && r.server != "nodeex") throw UsageError("--output is for --server nodeex");
      server = makeRenderServer(r.server, module, scene, r.output);
      if (!server)
        throw UsageError("no server \"" + r.server + "\" to render with (texture, shader, node, nodeex, nmap)");
      // r is const, so the image path is made absolute in a copy. From /work, "a/../b.png" becomes
      // "/work/b.png".
      RenderRequest request = r;
      request.image = std::filesystem::absolute(r.image, ec).lexically_normal().string();
      server->setUp(request);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "zmhost: %s\n", e.what());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zmhost: %s\n", e.what());
      return 1;
    }

    server->init(1);
    simhost::PictureData picture;
    picture.width = r.width;
    picture.height = r.height;
    std::size_t shaded = 0, notANumber = 0;
    // The scene service and the instances move to the frame before its hits are cast and shaded;
    // the order matters for anything that changes over time.
    for (int frame = 0; frame < r.frames; ++frame) {
      const double time = scene.frameTime(frame);
      host.service<simhost::Scene>().setFrame(frame);
      server->newTime(frame, time);
      const std::vector<RenderScene::Hit> hits = scene.castAll(frame, threads);
      // Runs parallel to hits: colours[i] belongs to hits[i], which is how servers that shade
      // object by object put results back in place.
      std::vector<std::array<float, 3>> colours(hits.size(), kBackground);
      std::size_t samples = 0;
      const double seconds = server->render(hits, threads, colours, samples);
      std::printf("frame %d: %zu samples, %.0f samples/s on %d thread(s), core memory %s\n", frame, samples,
                  seconds > 0 ? samples / seconds : 0.0, threads,
                  krv::SizeText(static_cast<double>(zc->zc_memUsed(nullptr))).c_str());
      // Later frames are rendered for their timing and memory lines alone; their colours are
      // dropped.
      if (frame != 0) continue;
      shaded = samples;
      // Filling with 1.0 makes the picture opaque, as the loop below writes three of each four
      // values. Pixel 5 has its colour at 20 to 22 and its alpha at 23.
      picture.rgba.assign(hits.size() * 4, 1.0f);
      for (std::size_t i = 0; i < hits.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) {
          const float v = colours[i][c];
          // Counts colour components, not pixels, and infinities as well as NaNs: one bad pixel
          // can add three.
          if (!std::isfinite(v)) ++notANumber;
          picture.rgba[i * 4 + c] = v;
        }
    }
    server->cleanup();
    // Standard output is buffered when piped, so it is flushed to keep the frame lines ahead of an
    // error message on standard error.
    std::fflush(stdout);
    if (!simhost::writePNG(r.out, picture)) {
      std::fprintf(stderr, "zmhost: cannot write %s\n", r.out.c_str());
      status = 1;
    } else {
      std::printf("wrote %s (%d x %d, frame 0): %zu pixels shaded, %zu not a number\n", r.out.c_str(), r.width,
                  r.height, shaded, notANumber);
    }
    // The picture is still written for inspection, but the exit status tells a calling script that
    // it holds bad values.
    if (notANumber) status = 1;
  }
  module.shutdown();
  return status;
}

}  // namespace

// The cast to unsigned char is needed: tolower is undefined for negative values other than EOF,
// which bytes above 127 become where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

simhost::XPanels::Panel& panelOf(LWXPanelID id) {
  simhost::XPanels::Panel* p = simhost::Host::current()->service<simhost::XPanels>().find(id);
  if (!p) throw std::runtime_error("the instance made no panel");
  return *p;
}

// The control the user sees with that label; a container's label names its first
// member (the size, position and rotation fields carry their group's label).
unsigned long controlLabelled(simhost::XPanels::Panel& p, const std::string& label) {
  // Hidden controls are passed over, so when several share a label the first visible one is found.
  // Controls are tried before containers.
  for (const auto& row : p.controls)
    if (p.label(row.cid) == label && p.visible(row.cid)) return row.cid;
  for (const auto& [id, container] : p.containers)
    if (p.label(id) == label && !container.members.empty() && p.visible(container.members.front()))
      return container.members.front();
  throw std::runtime_error("the panel shows no \"" + label + "\"");
}

// The projection's axis as an artist sets it for this scene: the curved projections turn
// about +Y (the sphere's poles), the others look along Z (the plane faces the camera).
int axisFor(const std::string& projection) {
  // Axes count from 0 for X, so 1 is Y and 2 is Z: "Spherical" gives 1, while "cubic" and "uv"
  // give 2.
  const std::string p = lower(projection);
  return p == "cylindrical" || p == "spherical" ? 1 : 2;
}

// The handler and its interface are separate records under the same name, and both must exist
// before the handler is activated with the given version.
InstanceRender::InstanceRender(simhost::Module& module, RenderScene& scene, simhost::HandlerKind kind,
                               const char* handlerClass, const char* interfaceClass, const char* name, int version)
    : scene_(scene),
      server_(kind, record(module, handlerClass, name).activate, module.serverData()),
      interface_(record(module, interfaceClass, name).activate) {
  if (server_.activate(version) != hostapi::kActivated)
    throw std::runtime_error(std::string(handlerClass) + " \"" + name + "\" refused its activation");
}

void InstanceRender::init(int mode) {
  for (const Use& u : uses_) server_.init(u.instance, mode);
}

void InstanceRender::newTime(int frame, double time) {
  for (const Use& u : uses_) server_.newTime(u.instance, frame, time);
}

void InstanceRender::cleanup() {
  for (const Use& u : uses_) server_.cleanup(u.instance);
}

// Appends the instance to uses_ before opening its panel, so a caller can reach it as uses_.back()
// once this returns, as the node server does to get its node.
simhost::XPanels::Panel& InstanceRender::add(Use use, void* context, const RenderRequest& r) {
  use.instance = server_.create(context);
  if (!use.instance) throw std::runtime_error("the server made no instance");
  uses_.push_back(use);
  LWXPanelID id = nullptr;
  server_.openInterface(interface_, use.instance, hostapi::kInterfaceVersion, &id);
  simhost::XPanels::Panel& panel = panelOf(id);
  // The first instance loads the picture (converting one the core cannot open); the
  // others pick it among the open images, as a user would, so nothing is converted twice.
  const unsigned long control = controlLabelled(panel, "Image");
  if (imageRow_.empty()) {
    chooseImage(panel, r.image);
    // Keeps the name of the row the module now shows, not the requested path, since a converted
    // picture may be listed under another name. A non-empty imageRow_ also marks the picture as
    // loaded.
    imageRow_ = panel.popupRows(control).at(static_cast<std::size_t>(panel.intValue(control)));
  } else {
    pickRowNamed(panel, control, "open image", imageRow_);
  }
  return panel;
}

// Compares without regard to case and takes the first match. A miss is a UsageError listing the
// rows on offer, which makes the command exit with 2.
void pickRowNamed(simhost::XPanels::Panel& panel, unsigned long control, const std::string& what,
                  const std::string& name) {
  const std::vector<std::string> rows = panel.popupRows(control);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (lower(rows[i]) == lower(name)) {
      panel.pickRow(control, static_cast<int>(i));
      return;
    }
  throw UsageError("no " + what + " \"" + name + "\"; the panel offers " + joined(rows));
}

void chooseImage(simhost::XPanels::Panel& panel, const std::string& image) {
  const unsigned long control = controlLabelled(panel, "Image");
  // The answer must be in place before the row is picked, because picking "(load image)" is what
  // makes the module ask for a file.
  simhost::Host::current()->service<simhost::FileRequests>().pick(image);
  pickRowNamed(panel, control, "image row", "(load image)");
  // Rows 0 and 1 are "(none)" and "(load image)": a chosen image shows on a later row.
  if (panel.intValue(control) < 2) throw std::runtime_error(image + ": the module did not take the image");
}

// A kind unknown here goes on to makeNodeRenderServer, which returns null if it does not know it
// either; render() reports that as a usage error.
std::unique_ptr<RenderServer> makeRenderServer(const std::string& kind, simhost::Module& module, RenderScene& scene,
                                               const std::string& output) {
  if (kind == "texture") return std::make_unique<TextureRender>(module, scene);
  if (kind == "shader") return std::make_unique<ShaderRender>(module, scene);
  return makeNodeRenderServer(kind, module, scene, output);
}

int renderCommand(int argc, char** argv) {
  RenderRequest r;
  // Set before parsing, so that --module can replace it.
  r.module = ZM_DEFAULT_MODULE;
  if (!parse(argc, argv, r)) return usage();
  return render(r);
}

}  // namespace zmhost
