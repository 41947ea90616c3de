#pragma once
// TClibrationResDlg: a channel's calibration tables for one filter and range.
//
//   ClibrationResDlg->ShowResult(channel, range)   selects them and shows the box modally
//
// The labels follow every change of the three combo boxes and of the radix of the
// zero code.
#include <QDialog>
#include <cstdint>
#include <string>

#include "TemplateFrm.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace workbench {

class TGeneratorChannel;

inline constexpr int ClibrationResHelpContext = 3003;

class TClibrationResDlg : public TTemplateForm {
 public:
  explicit TClibrationResDlg(QWidget* parent = nullptr);

  void ShowResult(int channel, int range);
  void UpdateControls();
  void DECRadioClick();

  QComboBox* ChannelComboBox = nullptr;
  QComboBox* RangeComboBox = nullptr;
  QComboBox* FilterCombo = nullptr;
  QLabel* MaxVLabel = nullptr;
  QLabel* MinVLabel = nullptr;
  QLabel* CoefLabel = nullptr;
  QLabel* OffsetLabel = nullptr;
  QLabel* ZeroCodeLabel = nullptr;
  QRadioButton* DECRadio = nullptr;
  QRadioButton* HEXRadio = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  void FormCreate();
  // The selected channel (null without a device), filter and range.
  TGeneratorChannel* SelectedChannel(uint8_t& filter, uint8_t& range) const;
};

// The zero code as the dialog shows it: the offset rounded half to even, in
// decimal or as "0x" and upper-case hexadecimal digits.
std::string ZeroCodeText(double offset, bool decimal);

inline TClibrationResDlg* ClibrationResDlg = nullptr;

}  // namespace workbench
