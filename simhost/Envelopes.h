// Animatable parameters ("LWVParmFuncs 2") and channel groups ("Channel Info 2",
// "Animation Envelopes"). A parameter has a fixed value and, per component, an envelope of
// keys (linear between keys); with its envelope on, a component with keys takes the
// envelope's value. Groups form a named tree; names need not be unique. Parameters save
// and load through the block states; a test can make the next load fail.
#pragma once
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/vparm.h"
#include "simhost/Host.h"
#include "simhost/KeyedChannel.h"

namespace simhost {

struct ParameterInfo {
  int type = 0;
  int components = 1;
  std::string channel;
  std::string plugin;
  HostGroupID group = nullptr;
  bool setUp = false;
  int state = 0;
  std::array<double, 3> value{};
};

class Envelopes : public Service {
 public:
  explicit Envelopes(Host& host);
  ~Envelopes() override;

  // Parameters alive, in creation order.
  std::vector<HostParmID> parameters() const;
  bool exists(HostParmID parm) const;
  // Throws std::invalid_argument for an unknown parameter.
  ParameterInfo info(HostParmID parm) const;
  // The value the user types into the parameter's control (its envelope stays as it is);
  // false for an unknown parameter.
  bool typeValue(HostParmID parm, const std::array<double, 3>& value);
  // A key of one component's envelope; switches the envelope on.
  void setKey(HostParmID parm, int component, double time, double value);
  std::map<double, double> keys(HostParmID parm, int component) const;
  // What getVal gives at the time.
  std::array<double, 3> valueAt(HostParmID parm, double time) const;

  // The next load returns this text and changes nothing.
  void failNextLoad(const std::string& text);
  // The next save writes its block as usual but returns this text, as a host whose
  // write failed.
  void failNextSave(const std::string& text);
  // While set, create returns null, as a host out of parameters would.
  void failCreates(bool fail);

  HostGroupID createGroup(HostGroupID parent, const std::string& name);
  bool groupExists(HostGroupID group) const;
  std::string groupName(HostGroupID group) const;
  HostGroupID groupParent(HostGroupID group) const;
  // Children in creation order (null parent: the top level).
  std::vector<HostGroupID> children(HostGroupID parent) const;
  std::vector<std::string> childNames(HostGroupID parent) const;
  // The first group along a path of names from the top, "a/b/c"; null when none.
  HostGroupID findGroup(const std::string& path) const;
  std::vector<HostParmID> parametersIn(HostGroupID group) const;

  // Misuse: unknown ids, a group destroyed while parameters are in it, ...
  std::vector<std::string> errors() const;

 private:
  struct Parameter {
    ParameterInfo info;
    KeyedChannel envelope[3];
  };
  struct Group {
    std::string name;
    HostGroupID parent = nullptr;
  };

  static Envelopes* self();
  Parameter* find(HostParmID parm);
  const Parameter* find(HostParmID parm) const;
  std::array<double, 3> evaluate(const Parameter& p, double time) const;
  HostParmID create(int type);
  void destroy(HostParmID parm);
  void setup(HostParmID parm, const char* channel, HostGroupID group, const char* plugin);
  void copy(HostParmID to, HostParmID from);
  HostErrorText load(HostParmID parm, const LWLoadState* state);
  HostErrorText save(HostParmID parm, const LWSaveState* state);
  int getVal(HostParmID parm, double time, double* value);
  int setVal(HostParmID parm, const double* value);
  HostGroupID nextGroup(HostGroupID parent, HostGroupID previous) const;
  void destroyGroup(HostGroupID group);

  mutable std::recursive_mutex mutex_;
  std::uintptr_t serial_ = 0;
  std::map<HostParmID, Parameter> parms_;
  std::vector<HostParmID> parmOrder_;
  std::map<HostGroupID, Group> groups_;
  std::vector<HostGroupID> groupOrder_;
  std::string loadError_;
  bool failLoad_ = false;
  std::string saveError_;
  bool failSave_ = false;
  bool failCreate_ = false;
  std::string lastError_;
  std::vector<std::string> errors_;

  // Static storage: the module may keep these pointers beyond one host's life.
  static inline LWVParmFuncs vparm_{};
  static inline LWChannelInfo channels_{};
  static inline LWEnvelopeFuncs envelopes_{};
};

}  // namespace simhost
