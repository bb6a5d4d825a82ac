/*
 * Fills five static function tables with captureless lambdas and the blend function, and provides
 * them to the host as the node, input, output and utility services. Nodes, inputs and outputs are
 * heap records whose addresses serve as the ids handed out. Calls that change or list records take
 * the mutex, while evaluating or checking an input reads atomics without it. A test's connect or
 * disconnect goes through tell(), which stores the new state under the lock and then runs the
 * input's callback; evaluation later reads that state. Inputs, nodes and upstream sources are kept
 * until the service goes, whereas a destroyed output is freed at once.
 */
#include "simhost/NodeServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace simhost {

namespace {
// Static storage: the module may keep the pointers beyond one host's life.
LWNodeFuncs nodeFuncs_{};
// Two tables with the same functions except create, which records through which of the two an
// input was made.
LWNodeInputFuncs inputs1_{};
LWNodeInputFuncs inputs2_{};
LWNodeOutputFuncs outputs_{};
LWNodeUtilityFuncs utility_{};

// This host's blending modes, colour over background, per component.
double blendComponent(double c, double b, int mode) {
  switch (mode) {
    case 1: return b + c;                          // Additive
    case 2: return b - c;                          // Subtractive
    case 3: return b * c;                          // Multiply
    case 4: return 1.0 - (1.0 - b) * (1.0 - c);    // Screen
    case 5: return std::min(b, c);                 // Darken
    case 6: return std::max(b, c);                 // Lighten
    case 7: return std::fabs(b - c);               // Difference
    case 8: return 1.0 - std::fabs(1.0 - b - c);   // Negative
    // The first test avoids dividing by zero at full colour. A background of 0.25 under a colour
    // of 0.5 gives 0.5.
    case 9: return c >= 1.0 ? 1.0 : std::min(1.0, b / (1.0 - c));          // Color Dodge
    // Here zero colour is the case that would divide by zero. A background of 0.75 under a colour
    // of 0.5 gives 0.5.
    case 10: return c <= 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - b) / c);  // Color Burn
    default: return c;                             // Normal
  }
}

// Alpha mixes linearly from the background (0) to the mode's result (1): normal mode with colour 1
// over 0.2 at alpha 0.25 gives 0.4. Nothing is clamped afterwards, so additive can exceed 1. A
// component is read before it is written, so the result may be the same array as the colour or the
// background. With any null array the result is left untouched.
void blend(double* result, const double* colour, const double* background, double alpha, int mode) {
  if (!result || !colour || !background) return;
  for (int i = 0; i < 3; ++i) {
    // Modes 11 to 13 take the default here and are replaced below: mode 12 takes component 1 from
    // the colour and components 0 and 2 from the background.
    double top = blendComponent(colour[i], background[i], mode);
    // Red, Green and Blue replace one component and keep the others.
    if (mode >= 11 && mode <= 13) top = (i == mode - 11) ? colour[i] : background[i];
    result[i] = background[i] + (top - background[i]) * alpha;
  }
}
}  // namespace

NodeServices* NodeServices::self() { return LiveInstances<NodeServices>::current(); }

// The lambdas capture nothing, which lets them convert to plain function pointers; they reach the
// instance through self() at each call. The instance is registered before the tables are provided,
// so a call arriving through them can find it.
NodeServices::NodeServices(Host& host) {
  outputs_.create = [](HostNodeID node, int type, const char* name) -> HostOutputID {
    NodeServices* s = self();
    if (!s) return nullptr;
    {
      // The inner scope releases the lock before it is taken again below; the mutex is not
      // recursive.
      std::lock_guard<std::mutex> g(s->mutex_);
      if (s->refuseOutputs_) return nullptr;
    }
    auto* o = new Output{node, type, name ? name : ""};
    o->id = reinterpret_cast<HostOutputID>(o);
    std::lock_guard<std::mutex> g(s->mutex_);
    // The live set is sorted by address, so creation order has to be stored separately.
    o->order = s->outputOrder_++;
    s->live_.insert(o);
    return reinterpret_cast<HostOutputID>(o);
  };
  outputs_.destroy = [](HostNodeID, HostOutputID out) {
    NodeServices* s = self();
    if (!s) return;
    // A null id is counted apart and does not add to destroyed_.
    if (!out) {
      std::lock_guard<std::mutex> g(s->mutex_);
      ++s->nullDestroys_;
      return;
    }
    auto* o = reinterpret_cast<Output*>(out);
    std::lock_guard<std::mutex> g(s->mutex_);
    // The pointer is freed only if it was still in the set, so a repeated or unknown id changes
    // nothing.
    if (s->live_.erase(o)) {
      delete o;
      ++s->destroyed_;
    }
  };
  // The slot belongs to the evaluating thread: no lock.
  outputs_.setValue = [](HostNodeValue value, const void* data) {
    if (!value || !data) return;
    auto* slot = reinterpret_cast<ValueSlot*>(value);
    // The slot's type decides how the data is read: one int for an integer, one double for a
    // scalar, three doubles for everything else. The caller's data must match it.
    if (slot->type == hostapi::kIntegerConnection) {
      slot->intValue = *static_cast<const int*>(data);
    } else {
      const int n = slot->type == hostapi::kScalarConnection ? 1 : 3;
      for (int i = 0; i < n; ++i) slot->values[i] = static_cast<const double*>(data)[i];
    }
    ++slot->writes;
  };

  nodeFuncs_.channelGroup = [](HostNodeID id) -> HostGroupID {
    NodeServices* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    Node* n = s->node(id);
    return n ? n->group : nullptr;
  };
  nodeFuncs_.setColour = [](HostNodeID id, int r, int g, int b) {
    NodeServices* s = self();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex_);
    if (Node* n = s->node(id)) n->colour = {r, g, b};
  };
  nodeFuncs_.updatePreview = [](HostNodeID id) {
    NodeServices* s = self();
    if (!s) return;
    std::lock_guard<std::mutex> g(s->mutex_);
    if (Node* n = s->node(id)) ++n->previewUpdates;
  };

  inputs1_.create = [](HostNodeID node, ConnectionType type, const char* name, NodeInputEventFunc* ev) {
    NodeServices* s = self();
    return s ? s->createInput(1, node, type, name, ev) : nullptr;
  };
  inputs2_.create = [](HostNodeID node, ConnectionType type, const char* name, NodeInputEventFunc* ev) {
    NodeServices* s = self();
    return s ? s->createInput(2, node, type, name, ev) : nullptr;
  };
  inputs1_.destroy = inputs2_.destroy = [](HostNodeID, HostInputID input) {
    NodeServices* s = self();
    if (!s || !input) return;
    std::lock_guard<std::mutex> g(s->mutex_);
    auto it = s->inputs_.find(reinterpret_cast<InputRec*>(input));
    // exchange() returns the previous mark, so destroying an input twice counts once. The record
    // itself stays in the map because evaluation may still be reading it.
    if (it != s->inputs_.end() && it->second->alive.exchange(false)) ++s->destroyedInputs_;
  };
  // Render threads: the id is one this service made (records live as long as it does).
  inputs1_.evaluate = inputs2_.evaluate = [](HostInputID input, const LWNodalAccess_t* access, void* dest) -> int {
    if (!self() || !input || !dest) return 0;
    // The id is dereferenced without a lookup, so unlike in destroy it must come from this
    // service's create.
    const auto* in = reinterpret_cast<const InputRec*>(input);
    // The acquire load of connected pairs with the release store in tell(): a thread that sees the
    // connection also sees the value and source stored before it.
    if (!in->alive.load(std::memory_order_acquire) || !in->connected.load(std::memory_order_acquire)) return 0;
    std::array<double, 3> value{in->value[0].load(std::memory_order_relaxed),
                                in->value[1].load(std::memory_order_relaxed),
                                in->value[2].load(std::memory_order_relaxed)};
    // The upstream node runs on the evaluating thread, as the host's graph would.
    if (const Source* source = in->source.load(std::memory_order_acquire)) value = (*source)(access);
    // The destination must fit the input's type: an int, one double, or room for three. Conversion
    // to int drops the fraction, so 2.9 becomes 2. When 0 is returned, the destination is left as
    // it was.
    if (in->type == hostapi::kIntegerConnection)
      *static_cast<int*>(dest) = static_cast<int>(value[0]);
    else if (in->type == hostapi::kScalarConnection)
      *static_cast<double*>(dest) = value[0];
    else
      std::copy(value.begin(), value.end(), static_cast<double*>(dest));
    return 1;
  };
  // Tests the same two marks as evaluate, without running an upstream source.
  inputs1_.check = inputs2_.check = [](HostInputID input) -> int {
    if (!self() || !input) return 0;
    const auto* in = reinterpret_cast<const InputRec*>(input);
    return in->alive.load(std::memory_order_acquire) && in->connected.load(std::memory_order_acquire) ? 1 : 0;
  };

  utility_.blend = &blend;
  utility_.autoSize = [](HostNodeID id, double* size, double* centre) {
    NodeServices* s = self();
    if (!s) return;
    std::lock_guard<std::mutex> g(s->mutex_);
    Node* n = s->node(id);
    if (!n) return;
    // Either destination may be null and is then skipped. A node that was given no size reports 1,
    // 1, 1 centred on the origin.
    if (size) std::copy(n->size.begin(), n->size.end(), size);
    if (centre) std::copy(n->centre.begin(), n->centre.end(), centre);
  };

  LiveInstances<NodeServices>::add(this);
  host.provide(hostapi::kNodeFuncsGlobal, &nodeFuncs_);
  host.provide(hostapi::kNodeInputGlobal, &inputs1_);
  host.provide(hostapi::kNodeInput2Global, &inputs2_);
  host.provide(hostapi::kNodeOutputGlobal, &outputs_);
  host.provide(hostapi::kNodeUtilityGlobal, &utility_);
}

// The instance is unregistered before its records go. Outputs are held by raw pointer, so those
// the module did not destroy are freed here; nodes, inputs and sources free themselves.
NodeServices::~NodeServices() {
  LiveInstances<NodeServices>::remove(this);
  for (Output* o : live_) delete o;
}

std::vector<NodeServices::Output> NodeServices::liveOutputs(HostNodeID node) const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<Output> out;
  for (const Output* o : live_)
    if (!node || o->node == node) out.push_back(*o);
  // The set yields address order, which says nothing about creation; the stored number restores
  // it.
  std::sort(out.begin(), out.end(), [](const Output& a, const Output& b) { return a.order < b.order; });
  return out;
}

void NodeServices::refuseOutputs(bool refuse) {
  std::lock_guard<std::mutex> g(mutex_);
  refuseOutputs_ = refuse;
}

int NodeServices::nullDestroys() const {
  std::lock_guard<std::mutex> g(mutex_);
  return nullDestroys_;
}

// Takes no lock itself, since liveOutputs() does and a second lock on the same thread would not be
// allowed. Among outputs of the same name, the earliest created wins.
HostOutputID NodeServices::findOutput(HostNodeID node, const std::string& name) const {
  for (const Output& o : liveOutputs(node))
    if (o.name == name) return o.id;
  return nullptr;
}

int NodeServices::destroyed() const {
  std::lock_guard<std::mutex> g(mutex_);
  return destroyed_;
}

int NodeServices::outputType(HostOutputID output) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto* o = reinterpret_cast<Output*>(output);
  // Membership is tested before the pointer is followed, so a destroyed id gives -1 without
  // touching freed memory.
  return live_.count(o) ? o->type : -1;
}

// ---- nodes ----

NodeServices::Node* NodeServices::node(HostNodeID id) const {
  // Compares addresses without following the id; callers must handle null for an id that is not a
  // node of this service.
  for (const auto& n : nodes_)
    if (reinterpret_cast<HostNodeID>(n.get()) == id) return n.get();
  return nullptr;
}

HostNodeID NodeServices::makeNode(const std::string& server) {
  std::lock_guard<std::mutex> g(mutex_);
  // Nodes are held by pointer so that their addresses, used as ids, survive growth of the vector.
  nodes_.push_back(std::make_unique<Node>());
  Node* n = nodes_.back().get();
  n->server = server;
  // A handle of its own until a test gives it a real group.
  n->group = reinterpret_cast<HostGroupID>(&n->group);
  return reinterpret_cast<HostNodeID>(n);
}

void NodeServices::attachInstance(HostNodeID id, void* inst) {
  std::lock_guard<std::mutex> g(mutex_);
  if (Node* n = node(id)) n->instance = inst;
}

void* NodeServices::instanceOf(HostNodeID id) const {
  std::lock_guard<std::mutex> g(mutex_);
  Node* n = node(id);
  return n ? n->instance : nullptr;
}

std::array<int, 3> NodeServices::colour(HostNodeID id) const {
  std::lock_guard<std::mutex> g(mutex_);
  Node* n = node(id);
  return n ? n->colour : std::array<int, 3>{0, 0, 0};
}

int NodeServices::previewUpdates(HostNodeID id) const {
  std::lock_guard<std::mutex> g(mutex_);
  Node* n = node(id);
  return n ? n->previewUpdates : 0;
}

HostGroupID NodeServices::channelGroup(HostNodeID id) const {
  std::lock_guard<std::mutex> g(mutex_);
  Node* n = node(id);
  return n ? n->group : nullptr;
}

void NodeServices::setChannelGroup(HostNodeID id, HostGroupID group) {
  std::lock_guard<std::mutex> g(mutex_);
  if (Node* n = node(id)) n->group = group;
}

void NodeServices::setAutoSize(HostNodeID id, std::array<double, 3> size, std::array<double, 3> centre) {
  std::lock_guard<std::mutex> g(mutex_);
  if (Node* n = node(id)) {
    n->size = size;
    n->centre = centre;
  }
}

// ---- inputs ----

HostInputID NodeServices::createInput(int service, HostNodeID node, ConnectionType type, const char* name,
                                      NodeInputEventFunc* event) {
  std::lock_guard<std::mutex> g(mutex_);
  auto rec = std::make_unique<InputRec>();
  rec->node = node;
  rec->type = type;
  rec->name = name ? name : "";
  rec->event = event;
  rec->service = service;
  rec->order = inputOrder_++;
  // The raw pointer is taken before ownership moves into the map, where it is both the key and the
  // id.
  InputRec* p = rec.get();
  inputs_.emplace(p, std::move(rec));
  return reinterpret_cast<HostInputID>(p);
}

std::vector<NodeServices::Input> NodeServices::inputs(HostNodeID node) const {
  std::lock_guard<std::mutex> g(mutex_);
  // The map is ordered by address and Input carries no order number, so the number travels beside
  // it for sorting and is dropped afterwards.
  std::vector<std::pair<long, Input>> list;
  for (const auto& [p, in] : inputs_)
    if (in->alive && (!node || in->node == node))
      list.push_back({in->order,
                      Input{reinterpret_cast<HostInputID>(p), in->node, in->type, in->name,
                            in->service == 2 ? hostapi::kNodeInput2Global : hostapi::kNodeInputGlobal, in->connected}});
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Input> out;
  for (auto& [order, in] : list) out.push_back(std::move(in));
  return out;
}

HostInputID NodeServices::findInput(HostNodeID node, const std::string& name) const {
  for (const Input& in : inputs(node))
    if (in.name == name) return in.id;
  return nullptr;
}

int NodeServices::destroyedInputs() const {
  std::lock_guard<std::mutex> g(mutex_);
  return destroyedInputs_;
}

// Common path of connect, disconnect and sourceGone. Returns the callback's result, or -1 when the
// input is unknown or destroyed or has no callback. A null value leaves the stored components as
// they were.
int NodeServices::tell(HostInputID input, LWNodalEvent event, bool connected, const std::array<double, 3>* value,
                       std::unique_ptr<const Source> source) {
  NodeInputEventFunc* callback = nullptr;
  void* data = nullptr;
  int type = 0;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = inputs_.find(reinterpret_cast<InputRec*>(input));
    if (it == inputs_.end() || !it->second->alive) return -1;
    InputRec& in = *it->second;
    // The value and source first, then the connection that makes evaluation read them.
    if (value)
      for (std::size_t i = 0; i < 3; ++i) in.value[i].store((*value)[i], std::memory_order_relaxed);
    // The pointer is read before ownership moves to sources_. Without a source this stores null,
    // so connecting a plain value also drops an earlier upstream source.
    const Source* upstream = connected ? source.get() : nullptr;
    // Replaced sources are kept too, because a render thread may still be running one it loaded
    // before the change.
    if (source) sources_.push_back(std::move(source));
    in.source.store(upstream, std::memory_order_release);
    in.connected.store(connected, std::memory_order_release);
    callback = in.event;
    type = in.type;
    // The instance is looked up at the time of the event, so one attached after the input was
    // created is still passed. The callback gets null if none is attached.
    if (Node* n = node(in.node)) data = n->instance;
  }
  // Told without the lock: the callback may ask about its inputs.
  return callback ? callback(data, input, event, type) : -1;
}

int NodeServices::connect(HostInputID input, std::array<double, 3> value) {
  return tell(input, hostapi::kInputConnected, true, &value);
}

// The zeros only fill the stored value; evaluation replaces them with what the source returns for
// the sample.
int NodeServices::connect(HostInputID input, Source source) {
  const std::array<double, 3> none{0, 0, 0};
  return tell(input, hostapi::kInputConnected, true, &none, std::make_unique<const Source>(std::move(source)));
}

// The last value stays stored, but evaluation answers 0 while the input is unconnected and does
// not read it.
int NodeServices::disconnect(HostInputID input) { return tell(input, hostapi::kInputDisconnected, false, nullptr); }

int NodeServices::sourceGone(HostInputID input) { return tell(input, hostapi::kInputSourceGone, false, nullptr); }

SIMHOST_SERVICE(NodeServices);

}  // namespace simhost
