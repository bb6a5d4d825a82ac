// Node Editor services: the node itself ("NodeFuncs"), its inputs ("NodeInputFuncs" and
// "NodeInputFuncs 2", one layout), its outputs and the utilities. Entries are counted
// from 0 in declaration order; slots the system never calls are kept as placeholders so
// that the ones it calls sit at the host's positions.
#pragma once
#include <cstddef>

#include "hostapi/vparm.h"

extern "C" {

typedef struct HostNode* HostNodeID;
typedef struct HostNodeOutput* HostOutputID;
typedef struct HostNodeInput* HostInputID;
// The value slot of one evaluation; written through the output service's setValue.
typedef struct HostNodeValueSlot* HostNodeValue;
// The sample record of one node evaluation (declared with the handler records).
struct LWNodalAccess_t;

// Connection types of inputs and outputs.
typedef int ConnectionType;

// Events of one input, told to its event callback.
typedef int LWNodalEvent;

// Input event callback; data is the instance the handler's create callback returned.
typedef int NodeInputEventFunc(void* data, HostInputID input, LWNodalEvent event, ConnectionType type);

typedef void UnusedEntry(void);

// "NodeFuncs".
struct LWNodeFuncs {
  UnusedEntry* reserved0;
  UnusedEntry* reserved1;
  // Entry 2: the node's channel group, parent of its envelopes.
  HostGroupID (*channelGroup)(HostNodeID node);
  UnusedEntry* reserved3;
  // Entry 4: the node's colour in the editor, components 0 to 255.
  void (*setColour)(HostNodeID node, int red, int green, int blue);
  UnusedEntry* reserved5;
  // Entry 6: the host redraws the node's preview.
  void (*updatePreview)(HostNodeID node);
};

// "NodeInputFuncs" and "NodeInputFuncs 2".
struct LWNodeInputFuncs {
  HostInputID (*create)(HostNodeID node, ConnectionType type, const char* name, NodeInputEventFunc* event);
  void (*destroy)(HostNodeID node, HostInputID input);
  // Writes the connected value into dest (one double for scalar, three for colour and
  // vector, one int for integer) and answers 1; answers 0 and leaves dest alone when
  // nothing is connected.
  int (*evaluate)(HostInputID input, const struct LWNodalAccess_t* access, void* dest);
  // Nonzero when something is connected.
  int (*check)(HostInputID input);
};

// "NodeOutputFuncs".
struct LWNodeOutputFuncs {
  HostOutputID (*create)(HostNodeID node, ConnectionType type, const char* name);
  void (*destroy)(HostNodeID node, HostOutputID output);
  // Entry 2: the result of one evaluation: one double for scalar, three for colour and
  // vector, one int for integer outputs.
  void (*setValue)(HostNodeValue value, const void* data);
};

// "NodeUtilityFuncs".
struct LWNodeUtilityFuncs {
  // Entry 0: blends colour (r, g, b, a) over background (r, g, b) with alpha by a
  // blending mode (0 to 13), into result (r, g, b).
  void (*blend)(double* result, const double* colour, const double* background, double alpha, int mode);
  // Entry 1: the node's automatic placement: size and centre.
  void (*autoSize)(HostNodeID node, double* size, double* centre);
};

}  // extern "C"

namespace hostapi {

// Connection types of inputs and outputs.
inline constexpr ConnectionType kColourConnection = 1;
inline constexpr ConnectionType kScalarConnection = 2;
inline constexpr ConnectionType kVectorConnection = 3;
inline constexpr ConnectionType kIntegerConnection = 4;

// Input events. The codes are this project's host stand-ins' own.
inline constexpr LWNodalEvent kInputConnected = 0;
inline constexpr LWNodalEvent kInputDisconnected = 1;
inline constexpr LWNodalEvent kInputSourceGone = 2;  // the node feeding the input was destroyed

inline constexpr char kNodeFuncsGlobal[] = "NodeFuncs";
inline constexpr char kNodeInputGlobal[] = "NodeInputFuncs";
inline constexpr char kNodeInput2Global[] = "NodeInputFuncs 2";
inline constexpr char kNodeOutputGlobal[] = "NodeOutputFuncs";
inline constexpr char kNodeUtilityGlobal[] = "NodeUtilityFuncs";

static_assert(offsetof(LWNodeFuncs, channelGroup) == 2 * sizeof(void*), "entry 2: channel group");
static_assert(offsetof(LWNodeFuncs, setColour) == 4 * sizeof(void*), "entry 4: node colour");
static_assert(offsetof(LWNodeFuncs, updatePreview) == 6 * sizeof(void*), "entry 6: preview update");
static_assert(offsetof(LWNodeInputFuncs, evaluate) == 2 * sizeof(void*), "entry 2: input value");
static_assert(offsetof(LWNodeInputFuncs, check) == 3 * sizeof(void*), "entry 3: connected");
static_assert(offsetof(LWNodeOutputFuncs, destroy) == 1 * sizeof(void*), "entry 1: destroy");
static_assert(offsetof(LWNodeOutputFuncs, setValue) == 2 * sizeof(void*), "entry 2: set value");
static_assert(offsetof(LWNodeUtilityFuncs, autoSize) == 1 * sizeof(void*), "entry 1: automatic size");

}  // namespace hostapi
