// Animatable parameters ("LWVParmFuncs 2") and the channel groups that hold their
// envelopes ("Channel Info 2", "Animation Envelopes").
#pragma once

#include "hostapi/io.h"
#include "hostapi/items.h"

extern "C" {

typedef struct HostParm* HostParmID;
typedef struct HostGroup* HostGroupID;
typedef struct HostTextureContext* HostTextureContextID;
typedef struct HostMicropolygon* HostMicropolygonID;
typedef int ParmEventFunc(HostParmID parm, void* userData, int event, void* eventData);
typedef const char* HostErrorText;

// Entries counted from 0: getVal is entry 6, setVal entry 7.
typedef struct st_LWVParmFuncs {
  HostParmID (*create)(int type, int texType);
  void (*destroy)(HostParmID parm);
  void (*setup)(HostParmID parm, const char* channelName, HostGroupID group, HostTextureContextID context,
                ParmEventFunc* event, const char* pluginName, void* userData);
  // Copies settings, value and envelope of `from` into `to`.
  void (*copy)(HostParmID to, HostParmID from);
  HostErrorText (*load)(HostParmID parm, const LWLoadState* state);
  HostErrorText (*save)(HostParmID parm, const LWSaveState* state);
  // Writes the value at the time (one component for one-component types, three
  // otherwise) and returns the number of components written.
  int (*getVal)(HostParmID parm, HostTime time, HostMicropolygonID micropolygon, double* value);
  int (*setVal)(HostParmID parm, double* value);
  // 0: envelope off, the value is fixed; 1: envelope on.
  int (*getState)(HostParmID parm);
  void (*setState)(HostParmID parm, int state);
} LWVParmFuncs;

// Children of a group (null: the top level) after `previous` (null: the first).
typedef struct st_LWChannelInfo {
  HostGroupID (*nextGroup)(HostGroupID parent, HostGroupID previous);
  const char* (*groupName)(HostGroupID group);
} LWChannelInfo;

typedef struct st_LWEnvelopeFuncs {
  HostGroupID (*createGroup)(HostGroupID parent, const char* name);
  // Destroys the group and every group below it.
  void (*destroyGroup)(HostGroupID group);
} LWEnvelopeFuncs;

}  // extern "C"

// Parameter types: kind in the high nibble, 1 in the low nibble for three components.
namespace hostapi {

inline constexpr int kParmFloat = 0x10;
inline constexpr int kParmPercent = 0x20;
inline constexpr int kParmDistance = 0x30;
inline constexpr int kParmAngle = 0x40;
inline constexpr int kParmColour = 0x50;
inline constexpr int kParmVector = 0x01;

inline constexpr char kVParmGlobal[] = "LWVParmFuncs 2";
inline constexpr char kChannelInfoGlobal[] = "Channel Info 2";
inline constexpr char kEnvelopeGlobal[] = "Animation Envelopes";

}  // namespace hostapi
