/*
 * Gives the module load and save states backed by files, and records every attempt to open one.
 * Loading reads the whole file into a BlockReader at once; saving collects records in a
 * BlockWriter and puts them on disk when the state is closed. The state pointer handed out is the
 * key that finds its reader or writer again, so each open state needs its matching close call.
 */
#include "simhost/FileIO.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace simhost {

namespace {

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

SIMHOST_SERVICE(FileIO);

FileIO* FileIO::self() { return LiveInstances<FileIO>::current(); }

FileIO::FileIO(Host& host) {
  LiveInstances<FileIO>::add(this);
  table_.openLoad = [](const char* n, int m) { return self() ? self()->openLoad(n, m) : nullptr; };
  table_.closeLoad = [](LWLoadState* s) {
    if (self()) self()->closeLoad(s);
  };
  table_.openSave = [](const char* n, int m) { return self() ? self()->openSave(n, m) : nullptr; };
  table_.closeSave = [](LWSaveState* s) {
    if (self()) self()->closeSave(s);
  };
  host.provide(hostapi::kFileIOGlobal, &table_);
}

// closeSave takes the mutex itself, so no lock is held here, and it erases the entry it is given,
// which ends the loop.
FileIO::~FileIO() {
  // Files left open are written as they are, as a host would on exit.
  while (!saves_.empty()) closeSave(saves_.begin()->first);
  loads_.clear();
  LiveInstances<FileIO>::remove(this);
}

void FileIO::setBaseDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> g(mutex_);
  base_ = dir;
}

// States still open are untouched and can be closed as usual afterwards.
void FileIO::clearRecords() {
  std::lock_guard<std::mutex> g(mutex_);
  openings_.clear();
  errors_.clear();
}

// With base "/tmp/t", "a.cfg" becomes "/tmp/t/a.cfg", while "/a.cfg" and an empty name come back
// unchanged. It reads base_ without locking; openLoad and openSave call it with the mutex held.
std::string FileIO::resolve(const std::string& name) const {
  if (base_.empty() || name.empty() || name[0] == '/') return name;
  return base_.back() == '/' ? base_ + name : base_ + "/" + name;
}

LWLoadState* FileIO::openLoad(const char* name, int mode) {
  std::lock_guard<std::mutex> g(mutex_);
  // A failed attempt is recorded too, with opened left false; a null name is noted as an empty
  // text.
  Opening o{name ? name : "", "", false, mode, false};
  o.path = resolve(o.name);
  std::vector<std::uint8_t> records;
  LWLoadState* state = nullptr;
  if (name && readFile(o.path, records)) {
    auto reader = std::make_unique<BlockReader>(std::move(records), mode);
    state = reader->state();
    // The state lies inside the reader, which the unique_ptr keeps at one address until closeLoad
    // erases the entry.
    loads_[state] = Loading{std::move(reader), o.path};
    o.opened = true;
  }
  openings_.push_back(o);
  return state;
}

void FileIO::closeLoad(LWLoadState* state) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = loads_.find(state);
  if (it == loads_.end()) {
    errors_.push_back("closeLoad of a state that is not open");
    return;
  }
  // The reader's errors are copied out first, since the erase below destroys it.
  for (const std::string& e : it->second.reader->errors()) errors_.push_back(it->second.path + ": " + e);
  if (it->second.reader->depth() != 0) errors_.push_back(it->second.path + ": closed inside a block");
  loads_.erase(it);
}

LWSaveState* FileIO::openSave(const char* name, int mode) {
  std::lock_guard<std::mutex> g(mutex_);
  Opening o{name ? name : "", "", true, mode, false};
  o.path = resolve(o.name);
  LWSaveState* state = nullptr;
  // The file is made now, so a name that cannot be written fails here.
  if (name && *name && writeBytes(o.path, fileBytes({}))) {
    auto writer = std::make_unique<BlockWriter>(mode);
    state = writer->state();
    saves_[state] = Saving{std::move(writer), o.path};
    o.opened = true;
  }
  openings_.push_back(o);
  return state;
}

void FileIO::closeSave(LWSaveState* state) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = saves_.find(state);
  if (it == saves_.end()) {
    errors_.push_back("closeSave of a state that is not open");
    return;
  }
  BlockWriter& w = *it->second.writer;
  // bytes() has to come before errors(): it closes blocks still open and notes that as an error.
  // The result refers to the writer's own buffer, so the entry is erased last.
  const std::vector<std::uint8_t>& records = w.bytes();
  for (const std::string& e : w.errors()) errors_.push_back(it->second.path + ": " + e);
  if (!writeBytes(it->second.path, fileBytes(records))) errors_.push_back(it->second.path + ": not written");
  saves_.erase(it);
}

std::vector<FileIO::Opening> FileIO::openings() const {
  std::lock_guard<std::mutex> g(mutex_);
  return openings_;
}

int FileIO::openStates() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(loads_.size() + saves_.size());
}

std::vector<std::string> FileIO::errors() const {
  std::lock_guard<std::mutex> g(mutex_);
  return errors_;
}

// Takes bare records and adds the header, so openLoad can read the result like a file from
// closeSave.
bool FileIO::writeFile(const std::string& path, const std::vector<std::uint8_t>& records) {
  return writeBytes(path, fileBytes(records));
}

bool FileIO::readFile(const std::string& path, std::vector<std::uint8_t>& records) {
  std::error_code ec;
  // With the error code, a missing or unreachable path gives false instead of an exception, and a
  // directory is turned away before a stream is opened on it.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;  // the stream's read error
  }
  if (in.bad()) return false;
  return recordsOfFile(bytes, records);
}

}  // namespace simhost
