/*
 * Writes and reads the base part of a document and passes state updates on to the settings object.
 * SetDeviceState has to come before Serialize, whose two branches must keep the same field order.
 */
#include "Data/BaseDev.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TAcqusitionData, Units::TPersistent)

void TAcqusitionData::SetDeviceState(std::unique_ptr<TDeviceStateData> state) { deviceState_ = std::move(state); }

void TAcqusitionData::UpdateState() {
  if (deviceState_) deviceState_->UpdateState();
}

void TAcqusitionData::Serialize(Units::TStream& stream, bool isWriting) {
  KORVEX_ASSERT(deviceState_ != nullptr);
  if (isWriting) {
    Units::WriteStreamStrings(stream, comments_);
    Units::StreamValue(stream, true, reserved1_);
    Units::StreamValue(stream, true, reserved2_);
    deviceState_->Serialize(stream, true);
    return;
  }
  // Reading goes into locals, so a throw from a later read or from the settings object leaves
  // these members untouched.
  Units::TStrings comments;
  Units::ReadStreamStrings(stream, comments);
  double reserved1 = 0.0;
  double reserved2 = 0.0;
  Units::StreamValue(stream, false, reserved1);
  Units::StreamValue(stream, false, reserved2);
  deviceState_->Serialize(stream, false);
  comments_ = std::move(comments);
  reserved1_ = reserved1;
  reserved2_ = reserved2;
  modified_ = 0;
}

}  // namespace workbench
