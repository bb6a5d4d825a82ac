/*
 * Keeps a value in x, y, z beside a host parameter and moves it between the two: make and SetValue
 * push it out, Evaluate reads it back. The constructors and create share make, so a parameter is
 * set up the same way on either path. Load goes to the host parameter alone, and x, y, z keep
 * their old numbers until Evaluate runs.
 */
#include "framework/VParm.h"

#include "framework/ChannelGroup.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace hkit {

VParm::VParm(int type, const std::string& name, const std::string& pluginName, HostGroupID group, double value)
    : Vector3<double>(value, value, value) {
  // The base class must already hold the value here, because make ends by pushing x, y, z to the
  // host.
  make(type, name, pluginName, group);
}

VParm::VParm(int type, const std::string& name, const std::string& pluginName, const ChannelGroup& group,
             double value)
    : VParm(type, name, pluginName, group.getID(), value) {}

VParm::VParm(int type, const std::string& name, const std::string& pluginName, HostGroupID group,
             const Vector3<double>& value)
    : Vector3<double>(value) {
  make(type, name, pluginName, group);
}

VParm::VParm(int type, const std::string& name, const std::string& pluginName, const ChannelGroup& group,
             const Vector3<double>& value)
    : VParm(type, name, pluginName, group.getID(), value) {}

VParm::~VParm() {
  if (const LWVParmFuncs* f = getGlobal(); f && id_) f->destroy(id_);
}

void VParm::make(int type, const std::string& name, const std::string& pluginName, HostGroupID group) {
  const LWVParmFuncs* f = getGlobal();
  if (!f) return;
  id_ = f->create(type, -1);
  // A refused creation leaves id_ null, the state the other methods test before they call the
  // host.
  if (!id_) return;
  f->setup(id_, name.c_str(), group, nullptr, nullptr, pluginName.c_str(), nullptr);
  push();
}

void VParm::push() {
  const LWVParmFuncs* f = getGlobal();
  if (!f || !id_) return;
  double v[3] = {x, y, z};
  f->setVal(id_, v);
}

int VParm::create(int type, const std::string& name, const std::string& pluginName, HostGroupID group) {
  const LWVParmFuncs* f = getGlobal();
  if (!f) return 0;
  // A second create replaces the host parameter rather than leaking it.
  if (id_) {
    f->destroy(id_);
    id_ = nullptr;
  }
  // x, y, z are untouched by the replacement, so the new host parameter starts from the value held
  // now.
  make(type, name, pluginName, group);
  return id_ ? 1 : 0;
}

VParm& VParm::operator=(const VParm& other) {
  if (this == &other) return *this;
  if (const LWVParmFuncs* f = getGlobal(); f && id_ && other.id_) f->copy(id_, other.id_);
  x = other.x;
  y = other.y;
  z = other.z;
  return *this;
}

const char* VParm::Load(const LoadState& state) {
  const LWVParmFuncs* f = getGlobal();
  // Null also comes back when there is no host parameter, so it does not prove that anything was
  // read.
  if (!f || !id_) return nullptr;
  return f->load(id_, state.getState());
}

const char* VParm::Save(const SaveState& state) {
  const LWVParmFuncs* f = getGlobal();
  if (!f || !id_) return nullptr;
  return f->save(id_, state.getState());
}

bool VParm::Evaluate(double time) {
  const LWVParmFuncs* f = getGlobal();
  if (!f || !id_) return false;
  // Seeded with the held value so that a component the host leaves unwritten survives: from (2, 2,
  // 2), a host that writes only 5 into v[0] gives (5, 2, 2).
  double v[3] = {x, y, z};
  f->getVal(id_, time, nullptr, v);
  x = v[0];
  y = v[1];
  z = v[2];
  return true;
}

void VParm::SetValue(double value) { SetValue(Vector3<double>(value, value, value)); }

void VParm::SetValue(const Vector3<double>& value) {
  x = value.x;
  y = value.y;
  z = value.z;
  push();
}

int VParm::GetState() const {
  const LWVParmFuncs* f = getGlobal();
  return f && id_ ? f->getState(id_) : 0;
}

void VParm::SetState(int state) {
  if (const LWVParmFuncs* f = getGlobal(); f && id_) f->setState(id_, state);
}

}  // namespace hkit
