// "File IO": load and save states over files, in this host's block encoding
// (BlockState.cpp). A save state's file is created when it is opened and written when it
// is closed; a load state reads the whole file when opened, and a file that is not of
// this encoding does not open.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/io.h"
#include "simhost/BlockState.h"
#include "simhost/Host.h"

namespace simhost {

class FileIO : public Service {
 public:
  explicit FileIO(Host& host);
  ~FileIO() override;

  // Relative names are taken under this directory; empty (the start): as the process
  // sees them.
  void setBaseDirectory(const std::string& dir);

  struct Opening {
    std::string name;  // as the module gave it
    std::string path;  // as opened
    bool save = false;
    int mode = 0;
    bool opened = false;
  };
  std::vector<Opening> openings() const;
  // States opened and not closed yet.
  int openStates() const;
  // Misuse seen in closed states, each prefixed with the file's name; closing a state
  // this host did not open.
  std::vector<std::string> errors() const;
  // Forgets the openings and errors recorded so far (a long-running driver's memory).
  void clearRecords();

  // Files of this encoding from records, and back, for tests that prepare or inspect
  // files; false when the file cannot be written or read or is not of this encoding.
  static bool writeFile(const std::string& path, const std::vector<std::uint8_t>& records);
  static bool readFile(const std::string& path, std::vector<std::uint8_t>& records);

  LWFileIOFuncs* table() { return &table_; }

 private:
  static FileIO* self();
  std::string resolve(const std::string& name) const;
  LWLoadState* openLoad(const char* name, int mode);
  void closeLoad(LWLoadState* state);
  LWSaveState* openSave(const char* name, int mode);
  void closeSave(LWSaveState* state);

  struct Saving {
    std::unique_ptr<BlockWriter> writer;
    std::string path;
  };
  struct Loading {
    std::unique_ptr<BlockReader> reader;
    std::string path;
  };

  // Static storage: the module may keep these pointers beyond one host's life.
  static inline LWFileIOFuncs table_{};
  mutable std::mutex mutex_;
  std::string base_;
  std::vector<Opening> openings_;
  std::map<LWLoadState*, Loading> loads_;
  std::map<LWSaveState*, Saving> saves_;
  std::vector<std::string> errors_;
};

}  // namespace simhost
