// Names of the plain-value globals and the small single-function services.
#pragma once

extern "C" {

// "LW Command Interface": runs one command text, returns the host's result.
typedef int LWCommandFunc(const char* command);

// "Instance Update": asks the host to refresh one instance of a server class.
typedef void LWInstUpdate(const char* className, void* instance);

}  // extern "C"

#define LWSYSTEMID_GLOBAL "System ID"
#define LWPRODUCTINFO_GLOBAL "Product Info"
#define LWCOMMANDINTERFACE_GLOBAL "LW Command Interface"
#define LWINSTUPDATE_GLOBAL "Instance Update"

// Host kinds in the top four bits of "System ID".
#define LWSYS_TYPEBITS 0xF0000000u
#define LWSYS_LAYOUT 0x00000000u
#define LWSYS_MODELER 0x10000000u
#define LWSYS_SCREAMERNET 0x20000000u
