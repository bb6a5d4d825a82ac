// The module's entry as the host reads it: descriptor, server records, tag tables,
// and the function types every activation passes.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Host global lookup: name and use (0 transient, 1 acquire, 2 release).
typedef void* GlobalLookupFunc(const char* name, int use);

// Activation: interface version, global lookup, host's local data, server data.
typedef int ActivationFunc(int version, GlobalLookupFunc* global, void* local, void* serverData);

struct ServerTagInfo {
  const char* string;
  std::uint32_t tag;
};

struct ServerRecord {
  const char* className;
  const char* name;
  ActivationFunc* activate;
  ServerTagInfo* tags;
};

struct ModuleDescriptorRecord {
  std::uint32_t syncWord;
  std::uint32_t descriptorVersion;
  std::uint32_t machineWord;
  std::uint32_t pad;
  void* (*startup)(void);
  void (*shutdown)(void* serverData);
  ServerRecord* servers;
  std::uint8_t reserved[24];
};

}  // extern "C"

namespace hostapi {

// Uses of a global lookup.
inline constexpr int kLookupTransient = 0;
inline constexpr int kLookupAcquire = 1;
inline constexpr int kLookupRelease = 2;

// Activation results: 0, 1 and 4 are what the module answers; the others are codes of
// this project's host stand-ins.
inline constexpr int kActivated = 0;
inline constexpr int kVersionRefused = 1;
inline constexpr int kGlobalMissing = 2;
inline constexpr int kLocalRefused = 3;
inline constexpr int kActivationFailed = 4;

constexpr std::uint32_t kModuleSync = 0x04121994u;
constexpr std::uint32_t kModuleVersion = 3u;
constexpr std::uint32_t kModuleMachine = 0x400u;
}  // namespace hostapi

static_assert(sizeof(ServerTagInfo) == 16, "tag entry is 16 bytes");
static_assert(offsetof(ServerTagInfo, tag) == 8);
static_assert(sizeof(ServerRecord) == 32, "server record is 32 bytes");
static_assert(offsetof(ServerRecord, name) == 8);
static_assert(offsetof(ServerRecord, activate) == 16);
static_assert(offsetof(ServerRecord, tags) == 24);
static_assert(sizeof(ModuleDescriptorRecord) == 64, "module descriptor is 64 bytes");
static_assert(offsetof(ModuleDescriptorRecord, descriptorVersion) == 4);
static_assert(offsetof(ModuleDescriptorRecord, machineWord) == 8);
static_assert(offsetof(ModuleDescriptorRecord, startup) == 16);
static_assert(offsetof(ModuleDescriptorRecord, shutdown) == 24);
static_assert(offsetof(ModuleDescriptorRecord, servers) == 32);
static_assert(offsetof(ModuleDescriptorRecord, reserved) == 40);
