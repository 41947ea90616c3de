/*
 * Copies and streams the three sweep values; the call order in Serialize is the stored layout,
 * whose first 24 bytes TSignalParams::Serialize checks as three doubles before loading.
 */
#include "Reposit/SweepParams.h"

#include "Units/StreamPrimitives.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TSweepParams, Units::TPersistent)

void TSweepParams::Assign(const TSweepParams& source) {
  SetBaseFrequency(source.baseFrequency_);
  SetSweepBand(source.sweepBand_);
  SetSweepPeriod(source.sweepPeriod_);
}

void TSweepParams::Serialize(Units::TStream& stream, bool isWriting) {
  Units::StreamValue(stream, isWriting, baseFrequency_);
  Units::StreamValue(stream, isWriting, sweepBand_);
  Units::StreamValue(stream, isWriting, sweepPeriod_);
}

}  // namespace workbench
