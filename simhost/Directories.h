// "Directory Info": the directory of each type name, as a test (or zmhost) sets it.
// A type without a directory answers null.
#pragma once
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/files.h"
#include "simhost/Host.h"

namespace simhost {

class Directories : public Service {
 public:
  explicit Directories(Host& host);
  ~Directories() override;

  // The text is handed out as given ("/u/Scene/" or "/u/Scene" alike).
  void setDirectory(const std::string& type, const std::string& dir);
  void removeDirectory(const std::string& type);
  // The type names asked for, in order.
  std::vector<std::string> queries() const;
  // Forgets the queries recorded so far (a long-running driver's memory).
  void clearQueries();

 private:
  static Directories* self();
  const char* directory(const char* type);

  mutable std::mutex mutex_;
  // Every text set is kept while the host lives, so one handed out stays readable after
  // a change; a removed type maps to null.
  std::list<std::string> texts_;
  std::map<std::string, const char*> dirs_;
  std::vector<std::string> queries_;
};

}  // namespace simhost
