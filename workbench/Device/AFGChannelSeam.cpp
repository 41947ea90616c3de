/*
 * Makes a TAFGChannel and gives the caller ownership through the TGeneratorChannel interface.
 */
#include "AFGChannel.h"
#include "AFGDevice.h"

namespace workbench {

std::unique_ptr<TGeneratorChannel> CreateAFGChannel(int32_t index, TAFGDevice& device) {
  return std::make_unique<TAFGChannel>(index, device);
}

}  // namespace workbench
