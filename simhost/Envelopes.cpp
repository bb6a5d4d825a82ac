// Saved form of a parameter, inside the block its owner opened (this host's choice):
//   "VPRM" leaf: I4 type, I4 state, DP value * components
//   "VKEY" leaf, one per key: I4 component, DP time, DP value
// A block without "VPRM" is refused with an error text; nothing changes then.
#include "simhost/Envelopes.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace simhost {

namespace {

// save() and load() use these entries by index, 0 for the parameter and 1 for a key, so their
// order matters. The zero id ends the table for findBlk.
const LWBlockIdent kParmBlocks[] = {
    {hostapi::fourCC('V', 'P', 'R', 'M'), "VParm"},
    {hostapi::fourCC('V', 'K', 'E', 'Y'), "VParmKey"},
    {0, nullptr},
};

// The error text of a load or save with no host to do it.
const char* const kNoHost = "No host to load or save the parameter";

// The vector flag alone decides the count; other bits of the type are ignored here.
int componentsOf(int type) { return (type & hostapi::kParmVector) ? 3 : 1; }

// The tag fills the low four bits and the serial the bits above. Parameters and groups draw on the
// same counter but use different tags: serial 1 for a parameter gives 0x11, serial 2 for a group
// gives 0x22. Since serials start above zero and are not reused, an id is never null and a
// destroyed one stays unknown.
template <class T>
T* idFor(std::uintptr_t serial, std::uintptr_t tag) {
  // Ids are numbers, never addresses: a stale id cannot reach another object.
  return reinterpret_cast<T*>(tag | (serial << 4));
}
}  // namespace

SIMHOST_SERVICE(Envelopes);

Envelopes* Envelopes::self() { return LiveInstances<Envelopes>::current(); }

Envelopes::Envelopes(Host& host) {
  LiveInstances<Envelopes>::add(this);
  // Every entry reaches the current service and answers neutrally when there is none
  // (the module may call a table it kept after its host is gone).
  vparm_.create = [](int type, int) -> HostParmID { return self() ? self()->create(type) : nullptr; };
  vparm_.destroy = [](HostParmID p) {
    if (Envelopes* e = self()) e->destroy(p);
  };
  // Only the channel, group and plug-in name are passed on; the texture context, the event
  // callback and its data are dropped here.
  vparm_.setup = [](HostParmID p, const char* channel, HostGroupID group, HostTextureContextID, ParmEventFunc*,
                    const char* plugin, void*) {
    if (Envelopes* e = self()) e->setup(p, channel, group, plugin);
  };
  vparm_.copy = [](HostParmID to, HostParmID from) {
    if (Envelopes* e = self()) e->copy(to, from);
  };
  vparm_.load = [](HostParmID p, const LWLoadState* s) -> HostErrorText {
    Envelopes* e = self();
    return e ? e->load(p, s) : kNoHost;
  };
  vparm_.save = [](HostParmID p, const LWSaveState* s) -> HostErrorText {
    Envelopes* e = self();
    return e ? e->save(p, s) : kNoHost;
  };
  vparm_.getVal = [](HostParmID p, HostTime t, HostMicropolygonID, double* v) {
    Envelopes* e = self();
    return e ? e->getVal(p, t, v) : 0;
  };
  vparm_.setVal = [](HostParmID p, double* v) {
    Envelopes* e = self();
    return e ? e->setVal(p, v) : 0;
  };
  vparm_.getState = [](HostParmID p) {
    Envelopes* e = self();
    if (!e) return 0;
    // find() takes no lock itself, so this entry must hold it for as long as it uses the
    // parameter.
    std::lock_guard<std::recursive_mutex> g(e->mutex_);
    const Parameter* parm = e->find(p);
    return parm ? parm->info.state : 0;
  };
  vparm_.setState = [](HostParmID p, int state) {
    Envelopes* e = self();
    if (!e) return;
    std::lock_guard<std::recursive_mutex> g(e->mutex_);
    // Any nonzero state is stored as 1, and an unknown parameter is ignored without an error
    // entry.
    if (Parameter* parm = e->find(p)) parm->info.state = state ? 1 : 0;
  };
  channels_.nextGroup = [](HostGroupID parent, HostGroupID previous) -> HostGroupID {
    Envelopes* e = self();
    return e ? e->nextGroup(parent, previous) : nullptr;
  };
  channels_.groupName = [](HostGroupID group) -> const char* {
    Envelopes* e = self();
    if (!e) return nullptr;
    std::lock_guard<std::recursive_mutex> g(e->mutex_);
    auto it = e->groups_.find(group);
    // The text belongs to the group's own entry, so the pointer is good only while the group
    // exists.
    return it == e->groups_.end() ? nullptr : it->second.name.c_str();
  };
  envelopes_.createGroup = [](HostGroupID parent, const char* name) -> HostGroupID {
    Envelopes* e = self();
    return e ? e->createGroup(parent, name ? name : "") : nullptr;
  };
  envelopes_.destroyGroup = [](HostGroupID group) {
    if (Envelopes* e = self()) e->destroyGroup(group);
  };
  host.provide(hostapi::kVParmGlobal, &vparm_);
  host.provide(hostapi::kChannelInfoGlobal, &channels_);
  host.provide(hostapi::kEnvelopeGlobal, &envelopes_);
}

Envelopes::~Envelopes() { LiveInstances<Envelopes>::remove(this); }

// ---------------------------------------------------------------- parameters

Envelopes::Parameter* Envelopes::find(HostParmID parm) {
  // Callers must hold mutex_, and may use the result only until the parameter is destroyed.
  auto it = parms_.find(parm);
  return it == parms_.end() ? nullptr : &it->second;
}

const Envelopes::Parameter* Envelopes::find(HostParmID parm) const {
  auto it = parms_.find(parm);
  return it == parms_.end() ? nullptr : &it->second;
}

HostParmID Envelopes::create(int type) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A forced failure uses up no serial and notes no error.
  if (failCreate_) return nullptr;
  HostParmID id = idFor<HostParm>(++serial_, 0x1);
  Parameter p;
  p.info.type = type;
  p.info.components = componentsOf(type);
  parms_[id] = std::move(p);
  // parmOrder_ lists the same ids as parms_ in creation order; create() and destroy() must change
  // both together.
  parmOrder_.push_back(id);
  return id;
}

void Envelopes::destroy(HostParmID parm) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Erasing nothing means the id is null, stale or foreign. Returning here also protects the next
  // erase, which needs the id to be in parmOrder_.
  if (!parms_.erase(parm)) {
    errors_.push_back("destroy of an unknown parameter");
    return;
  }
  parmOrder_.erase(std::find(parmOrder_.begin(), parmOrder_.end(), parm));
}

void Envelopes::setup(HostParmID parm, const char* channel, HostGroupID group, const char* plugin) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* p = find(parm);
  if (!p) {
    errors_.push_back("setup of an unknown parameter");
    return;
  }
  // A null group is accepted as no group. An unknown one is noted, yet the setup still goes
  // through and stores it.
  if (group && !groups_.count(group)) errors_.push_back("setup in an unknown group");
  p->info.channel = channel ? channel : "";
  p->info.plugin = plugin ? plugin : "";
  p->info.group = group;
  p->info.setUp = true;
}

void Envelopes::copy(HostParmID to, HostParmID from) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* t = find(to);
  const Parameter* f = find(from);
  if (!t || !f) {
    errors_.push_back("copy with an unknown parameter");
    return;
  }
  if (t == f) return;
  t->info.state = f->info.state;
  // Only components that both sides have are copied: from a vector to a scalar n is 1, and from a
  // scalar to a vector components 1 and 2 keep their values and keys. Type, channel, plug-in and
  // group stay those of the target.
  const int n = std::min(t->info.components, f->info.components);
  for (int k = 0; k < n; ++k) {
    t->info.value[static_cast<std::size_t>(k)] = f->info.value[static_cast<std::size_t>(k)];
    t->envelope[k] = f->envelope[k];
  }
}

std::array<double, 3> Envelopes::evaluate(const Parameter& p, double time) const {
  // The constant values are the starting point. With the state off they are the answer; with it
  // on, each component is asked of its keyed channel, which also receives its constant.
  std::array<double, 3> v = p.info.value;
  if (p.info.state)
    for (int k = 0; k < p.info.components; ++k)
      v[static_cast<std::size_t>(k)] = p.envelope[k].value(time, v[static_cast<std::size_t>(k)]);
  return v;
}

int Envelopes::getVal(HostParmID parm, double time, double* value) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Parameter* p = find(parm);
  if (!p || !value) {
    errors_.push_back("getVal of an unknown parameter");
    return 0;
  }
  const std::array<double, 3> v = evaluate(*p, time);
  // Writes one number for a scalar and three for a vector, so the caller's array must have room
  // for the parameter's own count, which is also the return value.
  for (int k = 0; k < p->info.components; ++k) value[k] = v[static_cast<std::size_t>(k)];
  return p->info.components;
}

bool Envelopes::typeValue(HostParmID parm, const std::array<double, 3>& value) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* p = find(parm);
  // Unlike setVal(), an unknown parameter only gives false and leaves no entry in errors_.
  if (!p) return false;
  for (int k = 0; k < p->info.components; ++k)
    p->info.value[static_cast<std::size_t>(k)] = value[static_cast<std::size_t>(k)];
  return true;
}

int Envelopes::setVal(HostParmID parm, const double* value) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* p = find(parm);
  if (!p || !value) {
    errors_.push_back("setVal of an unknown parameter");
    return 0;
  }
  // Replaces the constants only. Keys and state are untouched, so a parameter with its state on is
  // still evaluated through its keyed channels.
  for (int k = 0; k < p->info.components; ++k) p->info.value[static_cast<std::size_t>(k)] = value[k];
  return p->info.components;
}

HostErrorText Envelopes::save(HostParmID parm, const LWSaveState* s) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Parameter* p = find(parm);
  if (!p || !s) {
    errors_.push_back("save of an unknown parameter or without a state");
    lastError_ = "No parameter to save";
    // The text lives in lastError_, so the pointer is good only until a later load or save sets
    // another error.
    return lastError_.c_str();
  }
  // The type and state come before the values because load() reads them in this sequence. Each
  // block is a leaf and is closed before the next begins.
  s->beginBlk(s->writeData, &kParmBlocks[0], 1);
  const int head[2] = {p->info.type, p->info.state};
  s->writeI4(s->writeData, head, 2);
  s->writeDP(s->writeData, p->info.value.data(), p->info.components);
  s->endBlk(s->writeData);
  for (int k = 0; k < p->info.components; ++k) {
    // Keys follow component by component. A vector with two keys in component 1 and one in
    // component 2 gives one parameter block and then three key blocks, numbered 1, 1 and 2.
    for (const auto& [time, value] : p->envelope[k].keys()) {
      s->beginBlk(s->writeData, &kParmBlocks[1], 1);
      s->writeI4(s->writeData, &k, 1);
      const double key[2] = {time, value};
      s->writeDP(s->writeData, key, 2);
      s->endBlk(s->writeData);
    }
  }
  // The forced failure comes after everything is written, so the state holds a complete record
  // although the caller gets an error. It applies once.
  if (failSave_) {
    failSave_ = false;
    lastError_ = saveError_;
    return lastError_.c_str();
  }
  return nullptr;
}

HostErrorText Envelopes::load(HostParmID parm, const LWLoadState* s) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* p = find(parm);
  if (!p || !s) {
    errors_.push_back("load of an unknown parameter or without a state");
    lastError_ = "No parameter to load";
    return lastError_.c_str();
  }
  // Fails before anything is read, so the blocks are still unread in the state, and the next load
  // works normally.
  if (failLoad_) {
    failLoad_ = false;
    lastError_ = loadError_;
    return lastError_.c_str();
  }
  // Read everything first, so a refused block changes nothing.
  bool found = false;
  int state = 0;
  // Starts from the present values, so components missing from the record keep theirs. The
  // channels start empty instead, because a load replaces all old keys.
  std::array<double, 3> value = p->info.value;
  KeyedChannel envelope[3];
  while (FourCC id = s->findBlk(s->readData, kParmBlocks)) {
    if (id == kParmBlocks[0].id) {
      int head[2] = {0, 0};
      double v[3] = {0, 0, 0};
      const int n = std::min(p->info.components, 3);
      // A record of another type gives the components both have.
      const int got = s->readI4(s->readData, head, 2) == 2 ? s->readDP(s->readData, v, n) : 0;
      if (got >= 1) {
        found = true;
        state = head[1] ? 1 : 0;
        // When a scalar record is loaded into a vector, got is 1: component 0 takes the saved
        // value, and 1 and 2 stay as they were.
        for (int k = 0; k < got; ++k) value[static_cast<std::size_t>(k)] = v[k];
      }
    } else {
      int component = -1;
      double key[2] = {0, 0};
      // The component must be read before the time and value, as they were written. A key for a
      // component this parameter lacks, such as 2 in a scalar, is skipped without an error, and so
      // is an incomplete one.
      if (s->readI4(s->readData, &component, 1) == 1 && s->readDP(s->readData, key, 2) == 2 && component >= 0 &&
          component < p->info.components)
        envelope[component].setKey(key[0], key[1]);
    }
    // Closes the block even when its content was short or ignored, so that the next search runs in
    // the owner's block again.
    s->endBlk(s->readData);
  }
  // Key blocks alone are not enough; without a readable parameter block they are discarded with
  // the rest.
  if (!found) {
    lastError_ = "No variant parameter in this block";
    return lastError_.c_str();
  }
  p->info.state = state;
  p->info.value = value;
  // All three channels are replaced, which also removes keys the parameter had before and the
  // record lacks.
  for (int k = 0; k < 3; ++k) p->envelope[k] = envelope[k];
  return nullptr;
}

std::vector<HostParmID> Envelopes::parameters() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return parmOrder_;
}

bool Envelopes::exists(HostParmID parm) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return find(parm) != nullptr;
}

ParameterInfo Envelopes::info(HostParmID parm) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Parameter* p = find(parm);
  // The host-side queries and setKey() throw for an unknown id, where the entries called by the
  // module note an error or answer neutrally.
  if (!p) throw std::invalid_argument("simhost::Envelopes: no such parameter");
  return p->info;
}

void Envelopes::setKey(HostParmID parm, int component, double time, double value) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Parameter* p = find(parm);
  if (!p || component < 0 || component >= p->info.components)
    throw std::invalid_argument("simhost::Envelopes: no such parameter component");
  p->envelope[component].setKey(time, value);
  // Turns the state on, since evaluate() ignores keys while it is off.
  p->info.state = 1;
}

std::map<double, double> Envelopes::keys(HostParmID parm, int component) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Parameter* p = find(parm);
  // The limit is the number of channels stored, not the parameter's component count, so asking a
  // scalar for component 2 does not throw.
  if (!p || component < 0 || component >= 3) throw std::invalid_argument("simhost::Envelopes: no such parameter");
  return p->envelope[component].keys();
}

std::array<double, 3> Envelopes::valueAt(HostParmID parm, double time) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Parameter* p = find(parm);
  if (!p) throw std::invalid_argument("simhost::Envelopes: no such parameter");
  return evaluate(*p, time);
}

void Envelopes::failNextLoad(const std::string& text) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Stays set until a load with a known parameter and a state uses it; a call rejected for lacking
  // either does not consume it.
  failLoad_ = true;
  loadError_ = text;
}

void Envelopes::failNextSave(const std::string& text) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  failSave_ = true;
  saveError_ = text;
}

void Envelopes::failCreates(bool fail) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Unlike the load and save failures this is a switch: creates keep failing until it is called
  // with false.
  failCreate_ = fail;
}

// ---------------------------------------------------------------- groups

HostGroupID Envelopes::createGroup(HostGroupID parent, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A null parent means the top level. As a parent must exist first and is never changed later,
  // groups cannot form a cycle.
  if (parent && !groups_.count(parent)) {
    errors_.push_back("createGroup under an unknown group");
    return nullptr;
  }
  HostGroupID id = idFor<HostGroup>(++serial_, 0x2);
  groups_[id] = Group{name, parent};
  groupOrder_.push_back(id);
  return id;
}

void Envelopes::destroyGroup(HostGroupID group) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!groups_.count(group)) {
    errors_.push_back("destroyGroup of an unknown group");
    return;
  }
  // The group and everything below it.
  std::vector<HostGroupID> doomed{group};
  // The list grows while it is walked, hence the index instead of an iterator. If A holds B and C,
  // and B holds D, it becomes A, B, C, D: each group adds its direct children when its turn comes.
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (HostGroupID c : groupOrder_)
      if (groups_[c].parent == doomed[i]) doomed.push_back(c);
  for (HostGroupID d : doomed) {
    for (auto& [id, p] : parms_) {
      if (p.info.group != d) continue;
      // Must run before the group is erased below, because the message needs its name.
      errors_.push_back("destroyGroup of \"" + groups_[d].name + "\" while parameter \"" + p.info.channel +
                        "\" is in it");
      // The parameter outlives its group and is then listed by parametersIn(nullptr).
      p.info.group = nullptr;
    }
    groups_.erase(d);
    groupOrder_.erase(std::find(groupOrder_.begin(), groupOrder_.end(), d));
  }
}

HostGroupID Envelopes::nextGroup(HostGroupID parent, HostGroupID previous) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // With no previous group the first child is returned. For children A, B, C and previous B, the
  // loop sets started at B and returns C on the next pass. The last child, or a previous that is
  // not a child of this parent, gives null.
  bool started = previous == nullptr;
  for (HostGroupID c : groupOrder_) {
    if (groups_.at(c).parent != parent) continue;
    if (started) return c;
    started = c == previous;
  }
  return nullptr;
}

bool Envelopes::groupExists(HostGroupID group) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return groups_.count(group) != 0;
}

std::string Envelopes::groupName(HostGroupID group) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  auto it = groups_.find(group);
  return it == groups_.end() ? std::string() : it->second.name;
}

HostGroupID Envelopes::groupParent(HostGroupID group) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  auto it = groups_.find(group);
  return it == groups_.end() ? nullptr : it->second.parent;
}

std::vector<HostGroupID> Envelopes::children(HostGroupID parent) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::vector<HostGroupID> out;
  for (HostGroupID c : groupOrder_)
    if (groups_.at(c).parent == parent) out.push_back(c);
  return out;
}

std::vector<std::string> Envelopes::childNames(HostGroupID parent) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::vector<std::string> out;
  // children() locks again while this lock is held, which works because the mutex is recursive.
  for (HostGroupID c : children(parent)) out.push_back(groups_.at(c).name);
  return out;
}

HostGroupID Envelopes::findGroup(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  HostGroupID at = nullptr;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    // A missing slash gives npos, cut here to the path length. For "A/B" the names are A (0 to 1)
    // and B (2 to 3), then begin is 4 and the loop ends. An empty path or a trailing slash looks
    // for a group with an empty name.
    const std::size_t end = std::min(path.find('/', begin), path.size());
    const std::string name = path.substr(begin, end - begin);
    HostGroupID found = nullptr;
    for (HostGroupID c : children(at))
      if (groups_.at(c).name == name) {
        // Among siblings of the same name the one created first wins, and the search does not
        // return to try the others.
        found = c;
        break;
      }
    if (!found) return nullptr;
    at = found;
    begin = end + 1;
  }
  return at;
}

std::vector<HostParmID> Envelopes::parametersIn(HostGroupID group) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::vector<HostParmID> out;
  // Results come in creation order; a null group selects the parameters in no group.
  for (HostParmID id : parmOrder_)
    if (parms_.at(id).info.group == group) out.push_back(id);
  return out;
}

std::vector<std::string> Envelopes::errors() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A copy of every misuse noted so far; nothing here clears the list.
  return errors_;
}

}  // namespace simhost
