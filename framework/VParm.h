// One animatable host parameter ("LWVParmFuncs 2") and its last evaluated value: a value
// the user types or an envelope drives. Without the global, or when the host cannot
// create the parameter, the object keeps its value alone and load, save and copying do
// nothing with the host.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "framework/Storeable.h"
#include "framework/Vector3.h"
#include "hostapi/vparm.h"

HKIT_GLOBAL_NAME(st_LWVParmFuncs, hostapi::kVParmGlobal);

namespace hkit {

class ChannelGroup;

class VParm : private GlobalBase<st_LWVParmFuncs>, public Vector3<double>, public Storeable {
 public:
  // type: a host type code (hostapi::kParmFloat 0x10, hostapi::kParmPercent 0x20, 0x31 distance vector,
  // hostapi::kParmAngle 0x40, 0x41 angle vector, 0x51 colour); name: the channel name;
  // pluginName: handed to the host as the parameter's plug-in. A number v is held as
  // (v, v, v).
  VParm(int type, const std::string& name, const std::string& pluginName, HostGroupID group, double value);
  VParm(int type, const std::string& name, const std::string& pluginName, const ChannelGroup& group, double value);
  VParm(int type, const std::string& name, const std::string& pluginName, HostGroupID group,
        const Vector3<double>& value);
  VParm(int type, const std::string& name, const std::string& pluginName, const ChannelGroup& group,
        const Vector3<double>& value);
  ~VParm() override;
  VParm(const VParm&) = delete;

  // Copies the host settings and envelope (when both have host parameters), then the
  // value; id, name and group stay.
  VParm& operator=(const VParm& other);

  // Makes (again) the host parameter as the constructors do and pushes the value; 0 when
  // the global or the host parameter is missing, 1 otherwise.
  int create(int type, const std::string& name, const std::string& pluginName, HostGroupID group);

  // The host's load and save of the parameter; the host's error text, null on success.
  const char* Load(const LoadState& state) override;
  const char* Save(const SaveState& state) override;

  // The host parameter (the panel data of envelope controls); null without one.
  HostParmID getID() const { return id_; }

  // The host's value at the time (no micropolygon) into the value; false without a host
  // parameter, the value then unchanged.
  bool Evaluate(double time);
  // Sets the value and pushes it to the host.
  void SetValue(double value);
  void SetValue(const Vector3<double>& value);
  // Envelope state: 0 off (the value is fixed), 1 on; 0 without a host parameter.
  int GetState() const;
  void SetState(int state);

 private:
  void make(int type, const std::string& name, const std::string& pluginName, HostGroupID group);
  void push();

  HostParmID id_ = nullptr;
};

}  // namespace hkit
