/*
 * Converts the calibration block between its EEPROM bytes and per-channel offset and gain arrays,
 * one fixed-size record per channel and without range checks.
 */
#include "CalibrationBlock.h"

VoltmeterCalibration DecodeCalibrationBlock(const CalibrationBytes& bytes) {
  VoltmeterCalibration c;
  for (int k = 0; k < CalibrationRecord::kChannels; ++k) {
    // Record k starts at kSize * k: 16 bytes each, so channel 2 starts at byte 32.
    const CalibrationRecord r = CalibrationRecord::Decode(&bytes[CalibrationRecord::kSize * k]);
    c.offset[k] = r.offset;
    c.gain[k] = r.gain;
  }
  return c;
}

CalibrationBytes EncodeCalibrationBlock(const VoltmeterCalibration& calibration) {
  CalibrationBytes bytes{};
  for (int k = 0; k < CalibrationRecord::kChannels; ++k)
    CalibrationRecord{calibration.offset[k], calibration.gain[k]}.Encode(
        &bytes[CalibrationRecord::kSize * k]);
  return bytes;
}
