// Animatable parameters ("LWVParmFuncs 2") and the channel groups that hold their
// envelopes ("Channel Info 2", "Animation Envelopes").
#pragma once

#include "hostapi/io.h"
#include "hostapi/items.h"

extern "C" {

typedef struct st_LWVParm* LWVParmID;
typedef struct st_LWChanGroup* LWChanGroupID;
typedef struct st_LWTxtrContext* LWTxtrContextID;
typedef struct st_LWMicropol* LWMicropolID;
typedef int LWVP_EventFunc(LWVParmID parm, void* userData, int event, void* eventData);
typedef const char* LWError;

// Entries counted from 0: getVal is entry 6, setVal entry 7.
typedef struct st_LWVParmFuncs {
  LWVParmID (*create)(int type, int texType);
  void (*destroy)(LWVParmID parm);
  void (*setup)(LWVParmID parm, const char* channelName, LWChanGroupID group, LWTxtrContextID context,
                LWVP_EventFunc* event, const char* pluginName, void* userData);
  // Copies settings, value and envelope of `from` into `to`.
  void (*copy)(LWVParmID to, LWVParmID from);
  LWError (*load)(LWVParmID parm, const LWLoadState* state);
  LWError (*save)(LWVParmID parm, const LWSaveState* state);
  // Writes the value at the time (one component for one-component types, three
  // otherwise) and returns the number of components written.
  int (*getVal)(LWVParmID parm, LWTime time, LWMicropolID micropolygon, double* value);
  int (*setVal)(LWVParmID parm, double* value);
  // 0: envelope off, the value is fixed; 1: envelope on.
  int (*getState)(LWVParmID parm);
  void (*setState)(LWVParmID parm, int state);
} LWVParmFuncs;

// Children of a group (null: the top level) after `previous` (null: the first).
typedef struct st_LWChannelInfo {
  LWChanGroupID (*nextGroup)(LWChanGroupID parent, LWChanGroupID previous);
  const char* (*groupName)(LWChanGroupID group);
} LWChannelInfo;

typedef struct st_LWEnvelopeFuncs {
  LWChanGroupID (*createGroup)(LWChanGroupID parent, const char* name);
  // Destroys the group and every group below it.
  void (*destroyGroup)(LWChanGroupID group);
} LWEnvelopeFuncs;

}  // extern "C"

// Parameter types: kind in the high nibble, 1 in the low nibble for three components.
#define LWVP_FLOAT 0x10
#define LWVP_PERCENT 0x20
#define LWVP_DIST 0x30
#define LWVP_ANGLE 0x40
#define LWVP_COLOR 0x50
#define LWVPDT_VECTOR 0x01

#define LWVPARMFUNCS_GLOBAL "LWVParmFuncs 2"
#define LWCHANNELINFO_GLOBAL "Channel Info 2"
#define LWENVELOPEFUNCS_GLOBAL "Animation Envelopes"
