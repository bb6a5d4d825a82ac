// Node Editor services: outputs, utilities.
#pragma once

extern "C" {

typedef struct st_NodeData* NodeID;
typedef struct st_NodeOutput* NodeOutputID;

// "NodeOutputFuncs"; entries counted from 1: create, destroy, ...
struct LWNodeOutputFuncs {
  NodeOutputID (*create)(NodeID node, int type, const char* name);
  void (*destroy)(NodeID node, NodeOutputID output);
};

// "NodeUtilityFuncs": held only; entries are added where they are called.
struct LWNodeUtilityFuncs {
  void* reserved;
};

}  // extern "C"

#define LWNODEOUTPUTFUNCS_GLOBAL "NodeOutputFuncs"
#define LWNODEUTILITYFUNCS_GLOBAL "NodeUtilityFuncs"
