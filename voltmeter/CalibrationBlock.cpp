#include "CalibrationBlock.h"

#include <bit>
#include <limits>

namespace {

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

double GetDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  return std::bit_cast<double>(bits);
}

void PutDouble(uint8_t* p, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) p[i] = static_cast<uint8_t>(bits);
}

}  // namespace

VoltmeterCalibration DecodeCalibrationBlock(const CalibrationBytes& bytes) {
  VoltmeterCalibration c;
  for (int k = 0; k < 4; ++k) {
    c.offset[k] = GetDouble(&bytes[16 * k]);
    c.gain[k] = GetDouble(&bytes[16 * k + 8]);
  }
  return c;
}

CalibrationBytes EncodeCalibrationBlock(const VoltmeterCalibration& calibration) {
  CalibrationBytes bytes{};
  for (int k = 0; k < 4; ++k) {
    PutDouble(&bytes[16 * k], calibration.offset[k]);
    PutDouble(&bytes[16 * k + 8], calibration.gain[k]);
  }
  return bytes;
}
