#include "AFGDevice.h"

namespace workbench {

// The board's channels are not built yet: the device runs without them.
std::unique_ptr<TGeneratorChannel> CreateAFGChannel(int32_t, TAFGDevice&) { return nullptr; }

}  // namespace workbench
