/*
 * Builds the list of installed servers of one class from the host's extension configuration.
 * CreateList drives it: getLWExt looks for the configuration, the user is asked if none opens, and
 * readConfiguration passes each entry block to AddEntry, which filters by class and completes the
 * module path. A file the user picks goes through remember, whose output getLWExt reads on later
 * runs. The install prefix must be settled before entries are read, because AddEntry uses it.
 */
#include "conversion/PluginList.h"

#include <utility>

#include "framework/DirInfo.h"
#include "framework/File.h"
#include "framework/FileRequest2.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/SaveState.h"
#include "framework/ServerInfo.h"

namespace {

constexpr const char* kRememberFile = "zantoMapExt.cfg";
// The remembered file is read up to this many bytes of a path.
constexpr int kPathBuffer = 1024;

const LWBlockIdent kVersionBlock{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
const LWBlockIdent kPathBlock{hostapi::fourCC('E', 'X', 'T', 'P'), "lwExtPath"};
// The zero entry ends each of these tables.
const LWBlockIdent kRememberBlocks[] = {kVersionBlock, kPathBlock, {0, nullptr}};

const LWBlockIdent kEntryBlocks[] = {{hostapi::fourCC('E', 'N', 'T', 'R'), "Entry"}, {0, nullptr}};
// AddEntry picks fields by position in this table, so the order here must stay in step with it.
const LWBlockIdent kEntryFields[] = {{hostapi::fourCC('C', 'L', 'A', 'S'), "Class"},
                                     {hostapi::fourCC('N', 'A', 'M', 'E'), "Name"},
                                     {hostapi::fourCC('M', 'O', 'D', 'L'), "Module"},
                                     {0, nullptr}};

bool opensForReading(const std::string& path) {
  hkit::File file(path, hkit::File::Read, hostapi::kTextIO);
  return file.isOpen();
}

std::string readString(const hkit::LoadState& state) {
  char buffer[kPathBuffer];
  // Terminated beforehand, so the result is an empty string if nothing is read into the buffer.
  buffer[0] = '\0';
  state.readStr(buffer, sizeof buffer);
  return buffer;
}

}  // namespace

PluginList::PluginList(std::string name) : className(std::move(name)) {}

const PluginEntry* PluginList::find(const std::string& name) const {
  auto it = entries.find(name);
  return it == entries.end() ? nullptr : &it->second;
}

bool PluginList::getLWExt(std::string& path) {
  hkit::DirInfo dirs("Settings");
  const std::string settings = dirs.GetDirectory();
  // The file name is appended as it is, so the directory string has to end with its own separator.
  // For major version 9 the name is "Extensions 9".
  path = settings + "Extensions " + std::to_string(hkit::LightWave::majorVersion());
  if (opensForReading(path)) return true;

  hkit::File remembered(settings + kRememberFile, hkit::File::Read, hostapi::kTextIO);
  if (!remembered.isOpen()) return false;
  hkit::LoadState state(remembered.getLoadState());
  // A remembered path that does not open stays in path, so the question in CreateList can show it.
  while (FourCC id = state.findBlk(kRememberBlocks)) {
    if (id == kVersionBlock.id) {
      int version = 0;
      state.readI4(&version, 1);
      // A file from a newer version is not used.
      if (version >= 2) return false;
    } else if (id == kPathBlock.id) {
      path = readString(state);
      if (opensForReading(path)) return true;
    }
    state.endBlk();
  }
  return false;
}

void PluginList::CreateList() {
  entries.clear();
  hkit::DirInfo dirs("Settings");
  const std::string settings = dirs.GetDirectory();
  {
    hkit::ServerInfo serverInfo;
    installPrefix = serverInfo.available() ? hkit::DirInfo("Install").GetDirectory() : std::string();
  }
  hkit::FileRequest2 request(hostapi::kRequestLoad, "Select a lwext.cfg preferences file", "Settings|*.cfg", "Settings",
                             kPathBuffer);
  std::string path;
  // A cancelled request or an unreadable pick starts again with the search and the question; any
  // answer but yes leaves with the list empty.
  for (;;) {
    if (getLWExt(path)) break;
    if (hkit::LWMessage::YesNo("zantoMap: Can't load the plugin preferences", path.c_str(),
                               "was not found. Would you like to select a different file?") != 1)
      return;
    request.setBaseName(path.c_str());
    if (!request.Post()) continue;
    const std::string chosen = request.getFullNameBuffer();
    if (!opensForReading(chosen)) {
      hkit::LWMessage::Error(chosen.c_str(), "Is not a valid file");
      continue;
    }
    // A good pick is remembered only now, and used as it is: it need not be found again
    // through the remembered file (which may not be writable) for the question to end.
    remember(settings, chosen);
    path = chosen;
    break;
  }
  if (!readConfiguration(path)) hkit::LWMessage::Error("Error opening the plugin configuration file:", path.c_str());
}

void PluginList::remember(const std::string& settingsDir, const std::string& chosen) {
  hkit::File file(settingsDir + kRememberFile, hkit::File::Write, hostapi::kTextIO);
  if (!file.isOpen()) return;
  hkit::SaveState state(file.getSaveState());
  const int version = 1;
  // The version goes before the path: getLWExt returns at the first path that opens, so a version
  // stored later could not stop it.
  state.beginBlk(kVersionBlock, true);
  state.writeI4(&version, 1);
  state.endBlk();
  state.beginBlk(kPathBlock, true);
  state.writeStr(chosen.c_str());
  state.endBlk();
}

bool PluginList::readConfiguration(const std::string& path) {
  hkit::File file(path, hkit::File::Read, hostapi::kTextIO);
  if (!file.isOpen()) return false;
  hkit::LoadState state(file.getLoadState());
  while (state.findBlk(kEntryBlocks)) {
    AddEntry(state);
    state.endBlk();
  }
  return true;
}

void PluginList::AddEntry(const hkit::LoadState& state) {
  std::string serverClass, name, module;
  while (FourCC id = state.findBlk(kEntryFields)) {
    std::string value = readString(state);
    if (id == kEntryFields[0].id)
      serverClass = std::move(value);
    else if (id == kEntryFields[1].id)
      name = std::move(value);
    else
      module = std::move(value);
    state.endBlk();
  }
  // Every field block has been closed by now, so returning early leaves only the entry block open,
  // which readConfiguration closes.
  if (serverClass != className) return;
  // An absolute path names the module itself; only relative ones lie in the install tree.
  if (!module.empty() && !hkit::isSeparator(module.front())) module = installPrefix + module;
  // emplace keeps the first entry of a name. With prefix "/lw/", module "a/b.p" is stored as
  // "/lw/a/b.p", while "/x/b.p" stays unchanged.
  entries.emplace(std::move(name), PluginEntry{std::move(module)});
}
