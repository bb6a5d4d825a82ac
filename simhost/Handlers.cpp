/*
 * Drives a module's handlers the way a host does. activate() hands the module empty function
 * tables for one kind of handler, and the later calls go through whatever the module filled in,
 * with a missing function giving null, zero or no action. create() and destroy() keep instances_,
 * which maps an instance to its context, and render() spreads samples over threads. The sequence
 * of init, newTime, evaluation and cleanup is left to the caller; nothing here enforces it.
 * GenericTool is separate and just activates a Layout generic with its own context record.
 */
#include "simhost/Handlers.h"

#include <latch>
#include <stdexcept>
#include <thread>

#include "hostapi/globals.h"

namespace simhost {

HandlerServer::HandlerServer(HandlerKind kind, ActivationFunc* activate, void* serverData)
    : kind_(kind), activate_(activate), serverData_(serverData) {}

// destroy() erases its entry before calling the module, so the loop takes begin() again each time
// and ends.
HandlerServer::~HandlerServer() {
  while (!instances_.empty()) destroy(instances_.begin()->first);
}

int HandlerServer::activate(int version, bool withoutItems) {
  // All tables are cleared, so a function from an earlier activation cannot survive into this one.
  // Instances are not destroyed here.
  inst_ = {};
  item_ = {};
  rend_ = {};
  texture_ = {};
  shader_ = {};
  node_ = {};
  // With null passed, item_ stays empty, so useItems() and changeID() later do nothing.
  ItemFunctions* item = withoutItems ? nullptr : &item_;
  void* local = nullptr;
  switch (kind_) {
    case HandlerKind::Texture:
      texture_ = {&inst_, item, &rend_, nullptr, nullptr};
      local = &texture_;
      break;
    case HandlerKind::Shader:
      shader_ = {&inst_, item, &rend_, nullptr, nullptr};
      local = &shader_;
      break;
    case HandlerKind::Node:
      node_ = {&inst_, item, &rend_, nullptr, nullptr, nullptr};
      local = &node_;
      break;
  }
  // The module's result is returned as it is; -1 means there was no activation function to call.
  return activate_ ? activate_(version, &Host::globalLookup, local, serverData_) : -1;
}

// ---- instances ----

HostInstance HandlerServer::create(void* context, const char** error) {
  if (error) *error = nullptr;
  if (!inst_.create) return nullptr;
  NodeServices* nodes = nullptr;
  // A node needs a host node as its context, so one is made when the caller gives none. Without a
  // current host this throws, before the module is called.
  if (kind_ == HandlerKind::Node) {
    Host* host = Host::current();
    if (!host) throw std::logic_error("simhost: no host for a node");
    nodes = &host->service<NodeServices>();
    if (!context) context = nodes->makeNode();
  }
  HostErrorText err = nullptr;
  HostInstance instance = inst_.create(inst_.priv, context, &err);
  // Passed on even when an instance was made, so a caller can see an error that came with a valid
  // instance.
  if (error) *error = err;
  if (!instance) return nullptr;
  instances_[instance] = context;
  // Ties the node to its instance; destroy() undoes this by attaching null.
  if (nodes) nodes->attachInstance(static_cast<HostNodeID>(context), instance);
  return instance;
}

void HandlerServer::destroy(HostInstance instance) {
  auto it = instances_.find(instance);
  // Read before the erase, since it is needed after the module's destroy to detach the node. An
  // instance not in the map still reaches the module, but has no context to detach.
  void* context = it == instances_.end() ? nullptr : it->second;
  if (it != instances_.end()) instances_.erase(it);
  if (inst_.destroy) inst_.destroy(instance);
  if (kind_ == HandlerKind::Node && context)
    if (Host* host = Host::current()) host->service<NodeServices>().attachInstance(static_cast<HostNodeID>(context), nullptr);
}

HostErrorText HandlerServer::copy(HostInstance to, HostInstance from) { return inst_.copy ? inst_.copy(to, from) : nullptr; }

HostErrorText HandlerServer::load(HostInstance instance, const LWLoadState* state) {
  return inst_.load ? inst_.load(instance, state) : nullptr;
}

HostErrorText HandlerServer::save(HostInstance instance, const LWSaveState* state) {
  return inst_.save ? inst_.save(instance, state) : nullptr;
}

const char* HandlerServer::describe(HostInstance instance) { return inst_.descriptionLine ? inst_.descriptionLine(instance) : nullptr; }

void* HandlerServer::contextOf(HostInstance instance) const {
  auto it = instances_.find(instance);
  return it == instances_.end() ? nullptr : it->second;
}

std::vector<HostInstance> HandlerServer::instances() const {
  std::vector<HostInstance> out;
  for (const auto& [i, c] : instances_) out.push_back(i);
  return out;
}

// ---- items and rendering ----

std::vector<LWItemID> HandlerServer::useItems(HostInstance instance, bool* answeredNull) {
  // The list ends at a null id. A null answer and an empty list both give an empty vector;
  // answeredNull tells them apart.
  const LWItemID* ids = item_.useItems ? item_.useItems(instance) : nullptr;
  if (answeredNull) *answeredNull = ids == nullptr;
  std::vector<LWItemID> out;
  for (; ids && *ids; ++ids) out.push_back(*ids);
  return out;
}

void HandlerServer::changeID(HostInstance instance, const std::vector<std::pair<LWItemID, LWItemID>>& changes) {
  if (!item_.changeID) return;
  std::vector<LWItemID> list;
  for (const auto& [from, to] : changes) {
    list.push_back(from);
    list.push_back(to);
  }
  // The list runs in from/to pairs and is closed by a null pair: one change A to B is sent as A,
  // B, null, null.
  list.push_back(nullptr);
  list.push_back(nullptr);
  item_.changeID(instance, list.data());
}

HostErrorText HandlerServer::init(HostInstance instance, int mode) { return rend_.init ? rend_.init(instance, mode) : nullptr; }

void HandlerServer::cleanup(HostInstance instance) {
  if (rend_.cleanup) rend_.cleanup(instance);
}

HostErrorText HandlerServer::newTime(HostInstance instance, HostFrame frame, HostTime time) {
  return rend_.newTime ? rend_.newTime(instance, frame, time) : nullptr;
}

unsigned int HandlerServer::flags(HostInstance instance) {
  // Only the table of the activated kind was offered to the module; the other two are still
  // zeroed.
  unsigned int (*f)(HostInstance) = kind_ == HandlerKind::Texture ? texture_.flags
                                  : kind_ == HandlerKind::Shader ? shader_.flags
                                                                 : node_.flags;
  return f ? f(instance) : 0u;
}

// ---- evaluation ----

double HandlerServer::evaluate(HostInstance instance, LWTextureAccess& access) {
  return texture_.evaluate ? texture_.evaluate(instance, &access) : 0.0;
}

void HandlerServer::evaluate(HostInstance instance, LWShaderAccess& access) {
  if (shader_.evaluate) shader_.evaluate(instance, &access);
}

void HandlerServer::evaluate(HostInstance instance, LWNodalAccess& access, HostOutputID output,
                             NodeServices::ValueSlot& slot) {
  if (Host* host = Host::current()) {
    // The slot takes the output's type before valueOf() turns it into what the module writes to. A
    // negative type leaves the slot's own type in place.
    const int type = host->service<NodeServices>().outputType(output);
    if (type >= 0) slot.type = type;
  }
  if (node_.evaluate) node_.evaluate(instance, &access, output, NodeServices::valueOf(slot));
}

void HandlerServer::customPreview(HostInstance instance, int width, int height) {
  if (node_.customPreview) node_.customPreview(instance, width, height);
}

// Deals indices out in strides: with 3 threads and 8 items, thread 0 takes 0, 3, 6, thread 1 takes
// 1, 4, 7 and thread 2 takes 2, 5. An index belongs to one thread, so work may write to its own
// element without a lock. Work must not throw, as an exception leaving a thread ends the process.
void HandlerServer::runThreads(int threads, std::size_t count, const std::function<void(int, std::size_t)>& work) {
  if (threads < 1) threads = 1;
  std::latch start(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Holds the workers until all have started, so that their calls into the module really
      // overlap even when the work is short.
      start.arrive_and_wait();
      for (std::size_t i = static_cast<std::size_t>(t); i < count; i += static_cast<std::size_t>(threads)) work(t, i);
    });
  for (auto& th : pool) th.join();
}

std::vector<double> HandlerServer::render(HostInstance instance, std::vector<LWTextureAccess>& samples, int threads) {
  // Sized before the threads start; growing it during the run would move elements under the other
  // workers.
  std::vector<double> results(samples.size(), 0.0);
  runThreads(threads, samples.size(), [&](int, std::size_t i) { results[i] = evaluate(instance, samples[i]); });
  return results;
}

void HandlerServer::render(HostInstance instance, std::vector<LWShaderAccess>& samples, int threads) {
  runThreads(threads, samples.size(), [&](int t, std::size_t i) {
    // The worker's index, from 0 to threads - 1, so samples handled at the same moment carry
    // different numbers.
    samples[i].threadNumber = t;
    evaluate(instance, samples[i]);
  });
}

std::vector<NodeServices::ValueSlot> HandlerServer::render(HostInstance instance, std::vector<LWNodalAccess>& samples,
                                                           HostOutputID output, int threads) {
  std::vector<NodeServices::ValueSlot> slots(samples.size());
  int type = -1;
  // Looked up once for the whole run, which is why the workers call the module's evaluate directly
  // instead of going through evaluate() above.
  if (Host* host = Host::current()) type = host->service<NodeServices>().outputType(output);
  for (auto& s : slots)
    if (type >= 0) s.type = type;
  runThreads(threads, samples.size(), [&](int t, std::size_t i) {
    samples[i].threadNumber = t;
    if (node_.evaluate) node_.evaluate(instance, &samples[i], output, NodeServices::valueOf(slots[i]));
  });
  return slots;
}

int HandlerServer::openInterface(ActivationFunc* iface, HostInstance instance, int version, LWXPanelID* panel) {
  // The panel starts as null and is handed back whatever the result, so a caller sees null when
  // the module set none.
  LWInterface record{instance, nullptr};
  const int result = iface ? iface(version, &Host::globalLookup, &record, serverData_) : -1;
  if (panel) *panel = record.panel;
  return result;
}

// ---- Layout generic tools ----

namespace {
int runCommand(void*, const char* command) {
  // Looked up on each call, so a command goes to the host that is current then; 0 when there is no
  // command function.
  auto* f = reinterpret_cast<HostCommandFunc*>(Host::globalLookup(hostapi::kCommandGlobal, 0));
  return f ? f(command) : 0;
}
}  // namespace

GenericTool::GenericTool(ActivationFunc* activate, void* serverData) : activate_(activate), serverData_(serverData) {}

int GenericTool::activate(int version) {
  contexts_.push_back(LayoutGenericContext{nullptr, &runCommand});
  LayoutGenericContext* context = &contexts_.back();
  // The record's data is its own address, so it is set only once the record sits in contexts_, not
  // on the temporary that was pushed.
  context->data = context;
  return activate_ ? activate_(version, &Host::globalLookup, context, serverData_) : -1;
}

}  // namespace simhost
