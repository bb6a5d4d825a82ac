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
  HandlerServer(HandlerKind kind, ActivateFunc* activate, void* serverData = nullptr);
  // Destroys the instances still alive, as the host does when it clears the scene.
  ~HandlerServer();
  HandlerServer(const HandlerServer&) = delete;
  HandlerServer& operator=(const HandlerServer&) = delete;

  HandlerKind kind() const { return kind_; }
  // Activation with a fresh record: all entries null, with instance, item and render
  // records (withoutItems: no item record, as a host that does not offer it).
  int activate(int version, bool withoutItems = false);

  const LWInstanceFuncs& instanceFuncs() const { return inst_; }
  const LWItemFuncs& itemFuncs() const { return item_; }
  const LWRenderFuncs& renderFuncs() const { return rend_; }
  const LWTextureHandler& textureRecord() const { return texture_; }
  const LWShaderHandler& shaderRecord() const { return shader_; }
  const LWNodeHandler& nodeRecord() const { return node_; }

  // ---- instances ----
  // For a node server a null context makes a new node of NodeServices; the node then
  // hands its input events to the new instance. The error the callback set is in *error.
  LWInstance create(void* context = nullptr, const char** error = nullptr);
  void destroy(LWInstance instance);
  LWError copy(LWInstance to, LWInstance from);
  LWError load(LWInstance instance, const LWLoadState* state);
  LWError save(LWInstance instance, const LWSaveState* state);
  const char* describe(LWInstance instance);
  // The context (node for node servers) an instance was created with.
  void* contextOf(LWInstance instance) const;
  std::vector<LWInstance> instances() const;

  // ---- items and rendering ----
  // The ids up to the terminator; empty for a null answer.
  std::vector<LWItemID> useItems(LWInstance instance, bool* answeredNull = nullptr);
  void changeID(LWInstance instance, const std::vector<std::pair<LWItemID, LWItemID>>& changes);
  LWError init(LWInstance instance, int mode);
  void cleanup(LWInstance instance);
  LWError newTime(LWInstance instance, LWFrame frame, LWTime time);
  unsigned int flags(LWInstance instance);

  // ---- evaluation (one sample, on the calling thread) ----
  double evaluate(LWInstance instance, LWTextureAccess& access);
  void evaluate(LWInstance instance, LWShaderAccess& access);
  // The slot takes the output's connection type first.
  void evaluate(LWInstance instance, LWNodalAccess& access, NodeOutputID output, NodeServices::ValueSlot& slot);
  void customPreview(LWInstance instance, int width, int height);

  // ---- evaluation from render threads: sample i runs on thread i % threads, all
  // threads started together; shader and node samples get their thread number ----
  std::vector<double> render(LWInstance instance, std::vector<LWTextureAccess>& samples, int threads);
  void render(LWInstance instance, std::vector<LWShaderAccess>& samples, int threads);
  std::vector<NodeServices::ValueSlot> render(LWInstance instance, std::vector<LWNodalAccess>& samples,
                                              NodeOutputID output, int threads);

  // ---- interface activation of the same server ("...Interface" class) ----
  // The panel the instance put in the record goes to *panel.
  int openInterface(ActivateFunc* iface, LWInstance instance, int version = LWINTERFACE_VERSION,
                    LWXPanelID* panel = nullptr);

 private:
  static void runThreads(int threads, std::size_t count, const std::function<void(int, std::size_t)>& work);

  HandlerKind kind_;
  ActivateFunc* activate_;
  void* serverData_;
  LWInstanceFuncs inst_{};
  LWItemFuncs item_{};
  LWRenderFuncs rend_{};
  LWTextureHandler texture_{};
  LWShaderHandler shader_{};
  LWNodeHandler node_{};
  std::map<LWInstance, void*> instances_;
};

// A Layout generic tool's server: every activation hands it a context whose evaluate
// entry runs Layout commands through "LW Command Interface".
class GenericTool {
 public:
  explicit GenericTool(ActivateFunc* activate, void* serverData = nullptr);
  int activate(int version = LWLAYOUTGENERIC_VERSION);
  // The context of the latest activation (each activation has one of its own); null
  // before the first.
  LWLayoutGeneric* context() { return contexts_.empty() ? nullptr : &contexts_.back(); }
  int activations() const { return static_cast<int>(contexts_.size()); }

 private:
  ActivateFunc* activate_;
  void* serverData_;
  std::deque<LWLayoutGeneric> contexts_;
};

}  // namespace simhost
