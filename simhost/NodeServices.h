// Node Editor services: node outputs created and destroyed for real; node utilities held.
#pragma once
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
    NodeID node;
    int type;
    std::string name;
  };
  // Outputs created and not yet destroyed.
  std::vector<Output> liveOutputs() const;
  int destroyed() const;

 private:
  static NodeServices* self();
  mutable std::mutex mutex_;
  std::set<Output*> live_;
  int destroyed_ = 0;
};

}  // namespace simhost
