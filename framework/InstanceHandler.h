// Base of every handler instance the host creates: the description line, the host
// server class, and the "Instance Update" holder through which the instance asks the
// host to refresh whatever shows it.
#pragma once
#include <string>

#include "framework/InstanceUpdate.h"
#include "framework/Storeable.h"

namespace hkit {

class InstanceHandler : public virtual Storeable {
 public:
  explicit InstanceHandler(const char* serverClass = nullptr) : serverClass(serverClass) {}
  InstanceHandler(const InstanceHandler&) = delete;
  // Takes the description and server class; the holder stays this instance's.
  InstanceHandler& operator=(const InstanceHandler& other) {
    description = other.description;
    serverClass = other.serverClass;
    return *this;
  }
  // Destructors of handlers must not throw: an exception leaving one ends the process.
  virtual ~InstanceHandler() = default;

  // Teardown that can fail (giving back what the instance holds in the host, writing
  // what must be kept) belongs here, not in a destructor: the destroy callback runs it
  // inside its guard, then deletes the instance whatever it threw. The default does
  // nothing.
  virtual void Teardown() {}

  // Valid while the description is unchanged.
  virtual const char* DescLn() { return description.c_str(); }

  // Asks the host to refresh this instance (the pointer the create callback returned:
  // the complete object). Nothing without the service or a server class. Not from a
  // constructor or destructor.
  void UpdateInstance() const {
    if (serverClass) instanceUpdate.Update(serverClass, const_cast<void*>(dynamic_cast<const void*>(this)));
  }

  const std::string& getDescription() const { return description; }
  const char* getServerClass() const { return serverClass; }
  void setServerClass(const char* name) { serverClass = name; }

 protected:
  std::string description;
  const char* serverClass;
  InstanceUpdate instanceUpdate;
};

}  // namespace hkit
