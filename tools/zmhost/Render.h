// zmhost render: the loaded module's texture layer, shader or a node renders a picture of the
// simulated host's render scene (simhost::RenderScene), as Layout would render it.
//
// The command makes one instance of the server per surface through the handler's
// activation, picks the image and the placement on the instance's own panel as a user
// would, then for every frame calls NewTime and evaluates every pixel's sample from N
// render threads, and writes the first frame as a PNG. Each server kind under render is
// a RenderServer; another kind (a node) plugs in through makeRenderServer.
#pragma once
#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/Handlers.h"
#include "simhost/Module.h"
#include "simhost/RenderScene.h"
#include "simhost/XPanels.h"

namespace zmhost {

// What the user asked for.
struct RenderRequest {
  std::string image;
  std::string out;
  std::string server = "texture";
  std::string projection = "planar";
  std::string output;  // --server nodeex: the extended node's output; empty: "Colour"
  int width = 320;
  int height = 240;
  int threads = 0;  // 0: one per processor
  int frames = 1;
  std::string module;
};

// A failure the user can act on: printed as "zmhost: <text>", exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One server kind under render, over a loaded module and the render scene.
class RenderServer {
 public:
  virtual ~RenderServer() = default;

  // Makes an instance for every object of the scene and prepares it on its panel: the
  // image (through "(load image)"), the placement for the projection named, and what
  // else the kind needs. Throws UsageError for a choice its panel does not offer and
  // std::runtime_error when the module does not take the image.
  virtual void setUp(const RenderRequest& request) = 0;
  // The host's render calls to every instance.
  virtual void init(int mode) = 0;
  virtual void newTime(int frame, double time) = 0;
  virtual void cleanup() = 0;
  // Fills the host's records for the hits (no object: background), evaluates them from
  // `threads` render threads and writes each hit's colour; returns the seconds spent in
  // the module's evaluation alone and counts the samples evaluated.
  virtual double render(const std::vector<simhost::RenderScene::Hit>& hits, int threads,
                        std::vector<std::array<float, 3>>& colours, std::size_t& samples) = 0;
};

// The server kinds: "texture" (the texture layer), "shader", and the nodes (below); null
// for another name. `output` is the extended node's.
std::unique_ptr<RenderServer> makeRenderServer(const std::string& kind, simhost::Module& module,
                                               simhost::RenderScene& scene, const std::string& output = "");
// The node kinds, one node per surface feeding the surface's colour: "node" (the image
// node's "Colour"), "nodeex" (the extended node's output named `output`, "Colour" when
// empty, switched on through its panel when it is not shown yet; a vector output shows
// as 0.5 + 0.5 v) and "nmap" (the normal-map node's "Normal", as 0.5 + 0.5 n). A sample
// the node writes nothing for keeps the surface's colour. Null for another name.
std::unique_ptr<RenderServer> makeNodeRenderServer(const std::string& kind, simhost::Module& module,
                                                   simhost::RenderScene& scene, const std::string& output);

// Helpers the server kinds share: the user picks a popup row by its text (any letter
// case); UsageError naming the rows offered when none matches.
void pickRowNamed(simhost::XPanels::Panel& panel, unsigned long control, const std::string& what,
                  const std::string& name);
// The user chooses the image through the image popup's "(load image)" row and the file
// request it opens; std::runtime_error when the instance has no image afterwards.
void chooseImage(simhost::XPanels::Panel& panel, const std::string& image);
// The panel the host keeps under that id; std::runtime_error for none.
simhost::XPanels::Panel& panelOf(LWXPanelID id);
// The control the user sees with that label; a container's label names its first member
// (the size, position and rotation fields carry their group's label).
unsigned long controlLabelled(simhost::XPanels::Panel& panel, const std::string& label);
// The texture axis an artist picks for the projection in this scene: the curved
// projections turn about +Y (the sphere's poles), the others look along Z (the plane
// faces the camera). 1 or 2.
int axisFor(const std::string& projection);
std::string lower(std::string text);

// A server kind with one instance per object of the scene, made through the handler
// record of (handler class, server name), prepared on the panel its interface server
// opens; the host's render calls go to every instance.
class InstanceRender : public RenderServer {
 public:
  // std::runtime_error when the module lacks either server or the handler refuses the
  // version.
  InstanceRender(simhost::Module& module, simhost::RenderScene& scene, simhost::HandlerKind kind,
                 const char* handlerClass, const char* interfaceClass, const char* name, int version);

  void init(int mode) override;
  void newTime(int frame, double time) override;
  void cleanup() override;

 protected:
  struct Use {
    LWItemID object = nullptr;
    HostInstance instance = nullptr;
    simhost::Vec3 centre{}, size{};  // the host's placement of a texture layer
    int axis = 2;
  };

  // An instance for the object with the host context, its panel opened by the host's
  // interface activation, and the image chosen on it (the first instance loads it, the
  // others pick it among the open images).
  simhost::XPanels::Panel& add(Use use, void* context, const RenderRequest& r);

  // Every object's hits as records (make), evaluated on `threads` render threads by the
  // object's instance through the host's render (timed alone); colourOf turns an
  // evaluated record into the pixel.
  template <class Access, class Make, class Colour>
  double pass(const std::vector<simhost::RenderScene::Hit>& hits, int threads,
              std::vector<std::array<float, 3>>& colours, std::size_t& samples, Make make, Colour colourOf) {
    double seconds = 0;
    for (const Use& u : uses_) {
      std::vector<std::size_t> pixel;
      std::vector<Access> records;
      for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].object == u.object) {
          pixel.push_back(i);
          records.push_back(make(hits[i], u));
        }
      const auto start = std::chrono::steady_clock::now();
      server_.render(u.instance, records, threads);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      samples += records.size();
      for (std::size_t k = 0; k < records.size(); ++k) colours[pixel[k]] = colourOf(records[k]);
    }
    return seconds;
  }

  simhost::RenderScene& scene_;
  simhost::HandlerServer server_;
  ActivationFunc* interface_;
  std::vector<Use> uses_;
  // The image popup's row of the image the first instance took.
  std::string imageRow_;
};

// zmhost render IMAGE OUT.png [options]: exit status 0, 1 on failure, 2 on bad usage.
int renderCommand(int argc, char** argv);

}  // namespace zmhost
