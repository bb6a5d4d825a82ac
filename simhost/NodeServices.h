// Node Editor services: nodes with their colour, channel group and preview; inputs made
// through "NodeInputFuncs" or "NodeInputFuncs 2" (the one used is recorded) that a test
// connects to a value, which tells the input's callback as the host would; outputs
// created and destroyed for real, and the value slots evaluation writes into; the
// utilities' blend and automatic size.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hostapi/nodes.h"
#include "simhost/Host.h"

namespace simhost {

class NodeServices : public Service {
 public:
  explicit NodeServices(Host& host);
  ~NodeServices() override;

  struct Output {
    HostNodeID node;
    int type;
    std::string name;
    long order = 0;
    HostOutputID id = nullptr;
  };
  // Outputs created and not yet destroyed (of one node; all for null), in creation order.
  std::vector<Output> liveOutputs(HostNodeID node = nullptr) const;
  // The live output of a node by name; null when none.
  HostOutputID findOutput(HostNodeID node, const std::string& name) const;
  // While set, the output service makes no outputs (create answers null), as a host that
  // cannot add one more; destroy calls for a null id are counted.
  void refuseOutputs(bool refuse);
  int nullDestroys() const;
  int destroyed() const;

  // ---- nodes ----
  // A node of the editor, kept until the service goes; the handler driver passes it as
  // the create callback's context.
  HostNodeID makeNode(const std::string& server = "");
  // The instance the host hands to the node's input callbacks (null: none).
  void attachInstance(HostNodeID node, void* instance);
  void* instanceOf(HostNodeID node) const;
  std::array<int, 3> colour(HostNodeID node) const;
  int previewUpdates(HostNodeID node) const;
  HostGroupID channelGroup(HostNodeID node) const;
  // By default each node has a group handle of its own; a test may hand it a real one.
  void setChannelGroup(HostNodeID node, HostGroupID group);
  void setAutoSize(HostNodeID node, std::array<double, 3> size, std::array<double, 3> centre);

  // ---- inputs ----
  struct Input {
    HostInputID id;
    HostNodeID node;
    int type;
    std::string name;
    std::string service;  // "NodeInputFuncs" or "NodeInputFuncs 2"
    bool connected;
  };
  // Live inputs of a node (all nodes for null), in creation order.
  std::vector<Input> inputs(HostNodeID node = nullptr) const;
  HostInputID findInput(HostNodeID node, const std::string& name) const;
  int destroyedInputs() const;
  // Connects a value (one or three components; an integer input takes the first as int)
  // and tells the input's callback with event 0; answers the callback's result (-1
  // without one).
  int connect(HostInputID input, std::array<double, 3> value);
  // Connects a node upstream whose value depends on the sample (evaluated on the
  // evaluating thread, without the service's lock), as a node graph feeds an input.
  using Source = std::function<std::array<double, 3>(const LWNodalAccess_t* access)>;
  int connect(HostInputID input, Source source);
  // Event 1 (disconnected) or 2 (the source node went); both leave the input unconnected.
  int disconnect(HostInputID input);
  int sourceGone(HostInputID input);

  // ---- evaluation ----
  // The slot of one output's evaluation; HostNodeValue is its address.
  struct ValueSlot {
    int type = hostapi::kScalarConnection;
    double values[3] = {0, 0, 0};
    int intValue = 0;
    int writes = 0;
  };
  static HostNodeValue valueOf(ValueSlot& slot) { return reinterpret_cast<HostNodeValue>(&slot); }
  // The connection type of a live output; -1 when it is not one.
  int outputType(HostOutputID output) const;

 private:
  struct Node {
    std::string server;
    std::array<int, 3> colour{0, 0, 0};
    HostGroupID group = nullptr;
    void* instance = nullptr;
    int previewUpdates = 0;
    std::array<double, 3> size{1, 1, 1};
    std::array<double, 3> centre{0, 0, 0};
  };
  // Kept until the service goes (a destroyed one is marked), so that evaluation reads
  // the record of an id without a lock: what render threads read is atomic, written on
  // the interface thread (connect, disconnect, destroy).
  struct InputRec {
    HostNodeID node = nullptr;
    int type = 0;
    std::string name;
    NodeInputEventFunc* event = nullptr;
    int service = 1;  // 1 or 2
    long order = 0;
    std::atomic<bool> alive{true};
    std::atomic<bool> connected{false};
    std::array<std::atomic<double>, 3> value{};
    std::atomic<const Source*> source{nullptr};  // owned by sources_
  };
  static NodeServices* self();
  Node* node(HostNodeID id) const;  // under the lock
  HostInputID createInput(int service, HostNodeID node, ConnectionType type, const char* name,
                          NodeInputEventFunc* event);
  int tell(HostInputID input, LWNodalEvent event, bool connected, const std::array<double, 3>* value,
           std::unique_ptr<const Source> source = nullptr);

  mutable std::mutex mutex_;
  std::set<Output*> live_;
  long outputOrder_ = 0;
  bool refuseOutputs_ = false;
  int nullDestroys_ = 0;
  int destroyed_ = 0;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<InputRec*, std::unique_ptr<InputRec>> inputs_;
  std::vector<std::unique_ptr<const Source>> sources_;
  long inputOrder_ = 0;
  int destroyedInputs_ = 0;
};

}  // namespace simhost
