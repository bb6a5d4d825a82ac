// zmhost render: the loaded module's texture layer or shader renders a picture of the
// simulated host's render scene (simhost::RenderScene), as Layout would render it.
//
// The command makes one instance of the server per surface through the handler's
// activation, picks the image and the placement on the instance's own panel as a user
// would, then for every frame calls NewTime and evaluates every pixel's sample from N
// render threads, and writes the first frame as a PNG. Each server kind under render is
// a RenderServer; another kind (a node) plugs in through makeRenderServer.
#pragma once
#include <array>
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

// The server kinds: "texture" (the texture layer) and "shader"; null for another name.
std::unique_ptr<RenderServer> makeRenderServer(const std::string& kind, simhost::Module& module,
                                               simhost::RenderScene& scene);

// Helpers the server kinds share: the user picks a popup row by its text (any letter
// case); UsageError naming the rows offered when none matches.
void pickRowNamed(simhost::XPanels::Panel& panel, unsigned long control, const std::string& what,
                  const std::string& name);
// The user chooses the image through the image popup's "(load image)" row and the file
// request it opens; std::runtime_error when the instance has no image afterwards.
void chooseImage(simhost::XPanels::Panel& panel, const std::string& image);

// zmhost render IMAGE OUT.png [options]: exit status 0, 1 on failure, 2 on bad usage.
int renderCommand(int argc, char** argv);

}  // namespace zmhost
