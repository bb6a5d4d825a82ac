// The host's side of handler servers: a HandlerServer activates one texture, shader or
// node server with the handler record of its kind and then drives the instances the way
// the host does (create, copy, load, save, describe, items, render calls, evaluation
// from many render threads at once, flags, interface activation). A GenericTool activates
// a Layout generic tool with a context record. Entries the activation left null answer
// as the host would without them (null, 0, nothing).
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/handlers.h"
#include "simhost/Host.h"
#include "simhost/NodeServices.h"

namespace simhost {

enum class HandlerKind { Texture, Shader, Node };

class HandlerServer {
 public:
  HandlerServer(HandlerKind kind, ActivationFunc* activate, void* serverData = nullptr);
  // Destroys the instances still alive, as the host does when it clears the scene.
  ~HandlerServer();
  HandlerServer(const HandlerServer&) = delete;
  HandlerServer& operator=(const HandlerServer&) = delete;

  HandlerKind kind() const { return kind_; }
  // Activation with a fresh record: all entries null, with instance, item and render
  // records (withoutItems: no item record, as a host that does not offer it).
  int activate(int version, bool withoutItems = false);

  const InstanceFunctions& instanceFuncs() const { return inst_; }
  const ItemFunctions& itemFuncs() const { return item_; }
  const RenderFunctions& renderFuncs() const { return rend_; }
  const TextureHandlerRecord& textureRecord() const { return texture_; }
  const ShaderHandlerRecord& shaderRecord() const { return shader_; }
  const NodeHandlerRecord& nodeRecord() const { return node_; }

  // ---- instances ----
  // For a node server a null context makes a new node of NodeServices; the node then
  // hands its input events to the new instance. The error the callback set is in *error.
  HostInstance create(void* context = nullptr, const char** error = nullptr);
  void destroy(HostInstance instance);
  HostErrorText copy(HostInstance to, HostInstance from);
  HostErrorText load(HostInstance instance, const LWLoadState* state);
  HostErrorText save(HostInstance instance, const LWSaveState* state);
  const char* describe(HostInstance instance);
  // The context (node for node servers) an instance was created with.
  void* contextOf(HostInstance instance) const;
  std::vector<HostInstance> instances() const;

  // ---- items and rendering ----
  // The ids up to the terminator; empty for a null answer.
  std::vector<LWItemID> useItems(HostInstance instance, bool* answeredNull = nullptr);
  void changeID(HostInstance instance, const std::vector<std::pair<LWItemID, LWItemID>>& changes);
  HostErrorText init(HostInstance instance, int mode);
  void cleanup(HostInstance instance);
  HostErrorText newTime(HostInstance instance, HostFrame frame, HostTime time);
  unsigned int flags(HostInstance instance);

  // ---- evaluation (one sample, on the calling thread) ----
  double evaluate(HostInstance instance, LWTextureAccess& access);
  void evaluate(HostInstance instance, LWShaderAccess& access);
  // The slot takes the output's connection type first.
  void evaluate(HostInstance instance, LWNodalAccess& access, HostOutputID output, NodeServices::ValueSlot& slot);
  void customPreview(HostInstance instance, int width, int height);

  // ---- evaluation from render threads: sample i runs on thread i % threads, all
  // threads started together; shader and node samples get their thread number ----
  std::vector<double> render(HostInstance instance, std::vector<LWTextureAccess>& samples, int threads);
  void render(HostInstance instance, std::vector<LWShaderAccess>& samples, int threads);
  std::vector<NodeServices::ValueSlot> render(HostInstance instance, std::vector<LWNodalAccess>& samples,
                                              HostOutputID output, int threads);

  // ---- interface activation of the same server ("...Interface" class) ----
  // The panel the instance put in the record goes to *panel.
  int openInterface(ActivationFunc* iface, HostInstance instance, int version = hostapi::kInterfaceVersion,
                    LWXPanelID* panel = nullptr);

 private:
  static void runThreads(int threads, std::size_t count, const std::function<void(int, std::size_t)>& work);

  HandlerKind kind_;
  ActivationFunc* activate_;
  void* serverData_;
  InstanceFunctions inst_{};
  ItemFunctions item_{};
  RenderFunctions rend_{};
  TextureHandlerRecord texture_{};
  ShaderHandlerRecord shader_{};
  NodeHandlerRecord node_{};
  std::map<HostInstance, void*> instances_;
};

// A Layout generic tool's server: every activation hands it a context whose evaluate
// entry runs Layout commands through "LW Command Interface".
class GenericTool {
 public:
  explicit GenericTool(ActivationFunc* activate, void* serverData = nullptr);
  int activate(int version = hostapi::kLayoutGenericVersion);
  // The context of the latest activation (each activation has one of its own); null
  // before the first.
  LayoutGenericContext* context() { return contexts_.empty() ? nullptr : &contexts_.back(); }
  int activations() const { return static_cast<int>(contexts_.size()); }

 private:
  ActivationFunc* activate_;
  void* serverData_;
  std::deque<LayoutGenericContext> contexts_;
};

}  // namespace simhost
