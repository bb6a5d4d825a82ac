// Node Editor services: the node itself ("NodeFuncs"), its inputs ("NodeInputFuncs" and
// "NodeInputFuncs 2", one layout), its outputs and the utilities. Entries are counted
// from 0 in declaration order; slots the system never calls are kept as placeholders so
// that the ones it calls sit at the host's positions.
#pragma once
#include <cstddef>

#include "hostapi/vparm.h"

extern "C" {

typedef struct st_NodeData* NodeID;
typedef struct st_NodeOutput* NodeOutputID;
typedef struct st_NodeInput* NodeInputID;
// The value slot of one evaluation; written through the output service's setValue.
typedef struct st_NodeValue* NodeValue;
// The sample record of one node evaluation (declared with the handler records).
struct LWNodalAccess_t;

// Connection types of inputs and outputs.
typedef int ConnectionType;
#define LWNODE_COLOUR 1
#define LWNODE_SCALAR 2
#define LWNODE_VECTOR 3
#define LWNODE_INTEGER 4

// Events of one input, told to its event callback. The codes are this host's.
typedef int LWNodalEvent;
#define LWNODE_INPUT_CONNECT 0
#define LWNODE_INPUT_DISCONNECT 1
#define LWNODE_INPUT_SOURCE_GONE 2  // the node feeding the input was destroyed

// Input event callback; data is the instance the handler's create callback returned.
typedef int LWNodeInputEventFunc(void* data, NodeInputID input, LWNodalEvent event, ConnectionType type);

typedef void LWNodeReservedFunc(void);

// "NodeFuncs".
struct LWNodeFuncs {
  LWNodeReservedFunc* reserved0;
  LWNodeReservedFunc* reserved1;
  // Entry 2: the node's channel group, parent of its envelopes.
  LWChanGroupID (*channelGroup)(NodeID node);
  LWNodeReservedFunc* reserved3;
  // Entry 4: the node's colour in the editor, components 0 to 255.
  void (*setColour)(NodeID node, int red, int green, int blue);
  LWNodeReservedFunc* reserved5;
  // Entry 6: the host redraws the node's preview.
  void (*updatePreview)(NodeID node);
};

// "NodeInputFuncs" and "NodeInputFuncs 2".
struct LWNodeInputFuncs {
  NodeInputID (*create)(NodeID node, ConnectionType type, const char* name, LWNodeInputEventFunc* event);
  void (*destroy)(NodeID node, NodeInputID input);
  // Writes the connected value into dest (one double for scalar, three for colour and
  // vector, one int for integer) and answers 1; answers 0 and leaves dest alone when
  // nothing is connected.
  int (*evaluate)(NodeInputID input, const struct LWNodalAccess_t* access, void* dest);
  // Nonzero when something is connected.
  int (*check)(NodeInputID input);
};

// "NodeOutputFuncs".
struct LWNodeOutputFuncs {
  NodeOutputID (*create)(NodeID node, ConnectionType type, const char* name);
  void (*destroy)(NodeID node, NodeOutputID output);
  // Entry 2: the result of one evaluation: one double for scalar, three for colour and
  // vector, one int for integer outputs.
  void (*setValue)(NodeValue value, const void* data);
};

// "NodeUtilityFuncs".
struct LWNodeUtilityFuncs {
  // Entry 0: blends colour (r, g, b, a) over background (r, g, b) with alpha by a
  // blending mode (0 to 13), into result (r, g, b).
  void (*blend)(double* result, const double* colour, const double* background, double alpha, int mode);
  // Entry 1: the node's automatic placement: size and centre.
  void (*autoSize)(NodeID node, double* size, double* centre);
};

}  // extern "C"

#define LWNODEFUNCS_GLOBAL "NodeFuncs"
#define LWNODEINPUTFUNCS_GLOBAL "NodeInputFuncs"
#define LWNODEINPUTFUNCS2_GLOBAL "NodeInputFuncs 2"
#define LWNODEOUTPUTFUNCS_GLOBAL "NodeOutputFuncs"
#define LWNODEUTILITYFUNCS_GLOBAL "NodeUtilityFuncs"

static_assert(offsetof(LWNodeFuncs, channelGroup) == 2 * sizeof(void*), "entry 2: channel group");
static_assert(offsetof(LWNodeFuncs, setColour) == 4 * sizeof(void*), "entry 4: node colour");
static_assert(offsetof(LWNodeFuncs, updatePreview) == 6 * sizeof(void*), "entry 6: preview update");
static_assert(offsetof(LWNodeInputFuncs, evaluate) == 2 * sizeof(void*), "entry 2: input value");
static_assert(offsetof(LWNodeInputFuncs, check) == 3 * sizeof(void*), "entry 3: connected");
static_assert(offsetof(LWNodeOutputFuncs, destroy) == 1 * sizeof(void*), "entry 1: destroy");
static_assert(offsetof(LWNodeOutputFuncs, setValue) == 2 * sizeof(void*), "entry 2: set value");
static_assert(offsetof(LWNodeUtilityFuncs, autoSize) == 1 * sizeof(void*), "entry 1: automatic size");
