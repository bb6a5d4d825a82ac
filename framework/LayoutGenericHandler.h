// Base of a Layout generic tool: one object per tool for the module's life, activated
// again on every activation of its server; keeps the host's context of the latest one.
#pragma once

namespace hkit {

class LayoutGenericHandler {
 public:
  LayoutGenericHandler() = default;
  LayoutGenericHandler(const LayoutGenericHandler&) = delete;
  LayoutGenericHandler& operator=(const LayoutGenericHandler&) = delete;
  virtual ~LayoutGenericHandler() = default;

  // The activation status handed to the host (0 success).
  virtual int Activate() = 0;

  // The host's generic-tool context (LayoutGenericContext*) of the latest activation; set by
  // the adaptor before Activate.
  void* context = nullptr;
};

}  // namespace hkit
