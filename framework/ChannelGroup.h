// A host channel group ("Channel Info 2", "Animation Envelopes") under which the
// envelopes of one object's parameters appear. A group made here is a uniquely named
// child of its parent: name, else name(0), name(1), ...; the object that made it
// destroys it. Not the image core's channel group.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/vparm.h"

HKIT_GLOBAL_NAME(st_LWChannelInfo, hostapi::kChannelInfoGlobal);
HKIT_GLOBAL_NAME(st_LWEnvelopeFuncs, hostapi::kEnvelopeGlobal);

namespace hkit {

class ChannelGroup : private GlobalBase<st_LWChannelInfo> {
 public:
  // No group, nothing owned.
  ChannelGroup() = default;
  // A new uniquely named child of parent (null parent: the top level), owned.
  ChannelGroup(const std::string& name, HostGroupID parent);
  ChannelGroup(const std::string& name, const ChannelGroup& parent);
  ~ChannelGroup() override;
  ChannelGroup(const ChannelGroup&) = delete;
  ChannelGroup& operator=(const ChannelGroup&) = delete;

  using GlobalBase<st_LWChannelInfo>::available;
  using GlobalBase<st_LWChannelInfo>::getGlobal;

  // Destroys an owned group, then makes a new uniquely named child of parent and owns
  // it; false (and no group) when the host has no channel or envelope functions.
  bool create(const std::string& name, HostGroupID parent);
  // Destroys the group when owned; no group afterwards.
  void destroy();

  HostGroupID getID() const { return group_; }
  bool isOwned() const { return owned_; }

  // The first of name, name(0), name(1), ... that no child of parent has.
  static std::string uniqueName(const LWChannelInfo& info, const std::string& name, HostGroupID parent);

 private:
  HostGroupID group_ = nullptr;
  GlobalBase<st_LWEnvelopeFuncs> envelopes_;
  bool owned_ = false;
};

}  // namespace hkit
