// zmhost render with a node: one node per surface in the surface's node graph, the
// node's output feeding the surface's colour (see makeNodeRenderServer).
#include <utility>

#include "simhost/NodeServices.h"
#include "tools/zmhost/Render.h"

namespace zmhost {

namespace {

using simhost::RenderScene;

// The surface's colour where the node writes nothing.
constexpr std::array<float, 3> kSurface{0.5f, 0.5f, 0.5f};

class NodeRender : public InstanceRender {
 public:
  NodeRender(simhost::Module& module, RenderScene& scene, const char* name, std::string output)
      : InstanceRender(module, scene, simhost::HandlerKind::Node, hostapi::kNodeHandlerClass,
                       hostapi::kNodeInterfaceClass, name, hostapi::kNodeHandlerVersion),
        output_(std::move(output)) {}

  void setUp(const RenderRequest& r) override {
    simhost::NodeServices& graph = simhost::Host::current()->service<simhost::NodeServices>();
    for (LWItemID object : scene_.objects()) {
      Use use;
      use.object = object;
      // A new node in the surface's editor (no context: the host makes the node).
      simhost::XPanels::Panel& panel = add(use, nullptr, r);
      // The placement while the projection is still planar (which shows every field).
      panel.setInt(controlLabelled(panel, "Axis"), axisFor(r.projection));
      panel.setEnvelope(controlLabelled(panel, "Scale"), 2, 2, 2);
      pickRowNamed(panel, controlLabelled(panel, "Mapping"), "projection", r.projection);
      if (lower(r.projection) == "uv")
        pickRowNamed(panel, controlLabelled(panel, "UVMap"), "UV map", RenderScene::kUVMapName);
      const auto node = static_cast<HostNodeID>(server_.contextOf(uses_.back().instance));
      HostOutputID id = graph.findOutput(node, output_);
      if (!id) id = showOutput(panel, graph, node);
      outputs_.push_back(id);
    }
  }

  double render(const std::vector<RenderScene::Hit>& hits, int threads, std::vector<std::array<float, 3>>& colours,
                std::size_t& samples) override {
    simhost::NodeServices& graph = simhost::Host::current()->service<simhost::NodeServices>();
    double seconds = 0;
    for (std::size_t n = 0; n < uses_.size(); ++n) {
      std::vector<std::size_t> pixel;
      std::vector<LWNodalAccess> records;
      for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].object == uses_[n].object) {
          pixel.push_back(i);
          records.push_back(scene_.nodalAccess(hits[i], 0));
        }
      const auto start = std::chrono::steady_clock::now();
      const auto slots = server_.render(uses_[n].instance, records, outputs_[n], threads);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      samples += records.size();
      const int type = graph.outputType(outputs_[n]);
      for (std::size_t k = 0; k < slots.size() && k < pixel.size(); ++k) {
        std::array<float, 3>& c = colours[pixel[k]];
        c = kSurface;
        if (!slots[k].writes) continue;
        for (std::size_t i = 0; i < 3; ++i) {
          const double x = type == hostapi::kScalarConnection ? slots[k].values[0] : slots[k].values[i];
          // A direction (bump, normal) shows as 0.5 + 0.5 x.
          c[i] = static_cast<float>(type == hostapi::kVectorConnection ? 0.5 + 0.5 * x : x);
        }
      }
    }
    return seconds;
  }

 private:
  // An output the node does not show yet: the user picks its group in the Layer and
  // Channel popups ("Layer.Group" names one of a later layer; the suffix "(Bump)" or
  // "(Normal)" one of those kinds) and switches it on with the group's toggle.
  HostOutputID showOutput(simhost::XPanels::Panel& panel, simhost::NodeServices& graph, HostNodeID node) {
    std::string group = output_;
    std::string toggle = "Show Output";
    for (const auto& [suffix, label] :
         {std::pair<std::string, std::string>{"(Bump)", "Show Bump"}, {"(Normal)", "Show Normal"}})
      if (group.size() > suffix.size() && group.compare(group.size() - suffix.size(), suffix.size(), suffix) == 0) {
        group.resize(group.size() - suffix.size());
        toggle = label;
      }
    std::string shown;
    for (const auto& o : graph.liveOutputs(node)) shown += (shown.empty() ? "" : ", ") + o.name;
    const std::string refusal = "no output \"" + output_ + "\"; the node shows " + shown;
    try {
      if (const std::size_t dot = group.find('.'); dot != std::string::npos) {
        pickRowNamed(panel, controlLabelled(panel, "Layer"), "layer", group.substr(0, dot));
        group = group.substr(dot + 1);
      }
      pickRowNamed(panel, controlLabelled(panel, "Channel"), "channel", group);
      panel.setInt(controlLabelled(panel, toggle), 1);
    } catch (const std::exception& e) {
      throw UsageError(refusal + " (" + e.what() + ")");
    }
    HostOutputID id = graph.findOutput(node, output_);
    if (!id) throw UsageError(refusal);
    return id;
  }

  std::string output_;
  std::vector<HostOutputID> outputs_;
};

}  // namespace

std::unique_ptr<RenderServer> makeNodeRenderServer(const std::string& kind, simhost::Module& module, RenderScene& scene,
                                                   const std::string& output) {
  if (kind == "node") return std::make_unique<NodeRender>(module, scene, "zantoMapPro", "Colour");
  if (kind == "nodeex")
    return std::make_unique<NodeRender>(module, scene, "zantoMapProEx", output.empty() ? "Colour" : output);
  if (kind == "nmap") return std::make_unique<NodeRender>(module, scene, "zantoMapProNMap", "Normal");
  return nullptr;
}

}  // namespace zmhost
