/*
 * Makes a host group under a free name and tracks whether this object must destroy it. The
 * constructors drop create's result, so callers check getID or isOwned.
 */
#include "framework/ChannelGroup.h"

#include <cstdio>

namespace hkit {

ChannelGroup::ChannelGroup(const std::string& name, HostGroupID parent) { create(name, parent); }

ChannelGroup::ChannelGroup(const std::string& name, const ChannelGroup& parent) { create(name, parent.getID()); }

ChannelGroup::~ChannelGroup() { destroy(); }

std::string ChannelGroup::uniqueName(const LWChannelInfo& info, const std::string& name, HostGroupID parent) {
  std::string candidate = name;
  // Each candidate is checked against all children from the first; with "A" and "A(0)" taken the
  // result is "A(1)", since the suffix is added to `name`, not to the last candidate.
  for (int counter = 0;; ++counter) {
    bool taken = false;
    for (HostGroupID g = info.nextGroup(parent, nullptr); g && !taken; g = info.nextGroup(parent, g)) {
      const char* n = info.groupName(g);
      taken = n && candidate == n;
    }
    if (!taken) return candidate;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%i)", counter);
    candidate = name + buffer;
  }
}

bool ChannelGroup::create(const std::string& name, HostGroupID parent) {
  // The old group goes first, so it is lost even when creation then fails.
  destroy();
  const LWChannelInfo* info = getGlobal();
  const LWEnvelopeFuncs* env = envelopes_.getGlobal();
  if (!info || !env) return false;
  group_ = env->createGroup(parent, uniqueName(*info, name, parent).c_str());
  owned_ = group_ != nullptr;
  return owned_;
}

void ChannelGroup::destroy() {
  if (owned_ && group_)
    if (const LWEnvelopeFuncs* env = envelopes_.getGlobal()) env->destroyGroup(group_);
  // Clearing both fields makes a repeated call harmless.
  group_ = nullptr;
  owned_ = false;
}

}  // namespace hkit
