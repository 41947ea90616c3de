#pragma once
// Internal seams for the library's own tests; not part of the exported interface.
#include "Connections.h"
#include "Serial.h"
#include "Station.h"

namespace brivelx::testing {

// The connections the factory builds from now on (nullptr: imitation ports).
// Set before LibraryLoad.
void SetConnectionMaker(CConnectionsFactory::Maker maker);

}  // namespace brivelx::testing
