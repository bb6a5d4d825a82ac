// The module's entry as the host reads it: descriptor, server records, tag tables,
// and the function types every activation passes.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Host global lookup: name and use (0 transient, 1 acquire, 2 release).
typedef void* GlobalFunc(const char* name, int use);

enum GlobalUse : int { GFUSE_TRANSIENT = 0, GFUSE_ACQUIRE = 1, GFUSE_RELEASE = 2 };

// Activation: interface version, global lookup, host's local data, server data.
typedef int ActivateFunc(int version, GlobalFunc* global, void* local, void* serverData);

// Activation results. The values are this host's own choice.
enum ActivateResult : int { AFUNC_OK = 0, AFUNC_BADVERSION = 1, AFUNC_BADGLOBAL = 2, AFUNC_BADLOCAL = 3,
                            AFUNC_BADAPP = 4, AFUNC_BADAPP_SILENT = 5 };

struct ServerTagInfo {
  const char* string;
  std::uint32_t tag;
};

struct ServerRecord {
  const char* className;
  const char* name;
  ActivateFunc* activate;
  ServerTagInfo* tagInfo;
};

struct ModuleDescriptor {
  std::uint32_t sysSync;
  std::uint32_t sysVersion;
  std::uint32_t sysMachine;
  std::uint32_t pad;
  void* (*startup)(void);
  void (*shutdown)(void* serverData);
  ServerRecord* serverDefs;
  std::uint8_t reserved[24];
};

}  // extern "C"

namespace hostapi {
constexpr std::uint32_t kModuleSync = 0x04121994u;
constexpr std::uint32_t kModuleVersion = 3u;
constexpr std::uint32_t kModuleMachine = 0x400u;
}  // namespace hostapi

static_assert(sizeof(ServerTagInfo) == 16, "tag entry is 16 bytes");
static_assert(offsetof(ServerTagInfo, tag) == 8);
static_assert(sizeof(ServerRecord) == 32, "server record is 32 bytes");
static_assert(offsetof(ServerRecord, name) == 8);
static_assert(offsetof(ServerRecord, activate) == 16);
static_assert(offsetof(ServerRecord, tagInfo) == 24);
static_assert(sizeof(ModuleDescriptor) == 64, "module descriptor is 64 bytes");
static_assert(offsetof(ModuleDescriptor, sysVersion) == 4);
static_assert(offsetof(ModuleDescriptor, sysMachine) == 8);
static_assert(offsetof(ModuleDescriptor, startup) == 16);
static_assert(offsetof(ModuleDescriptor, shutdown) == 24);
static_assert(offsetof(ModuleDescriptor, serverDefs) == 32);
static_assert(offsetof(ModuleDescriptor, reserved) == 40);
