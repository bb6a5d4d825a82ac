// The module's own unit. Servers register from their units' static initialisers; the
// descriptor lives with the registry (framework/LWServer.cpp).
#include "framework/LWServer.h"
