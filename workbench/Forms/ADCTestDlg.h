#pragma once
// TADCTestDlg: the ADC test dialog: a file name, a channel and a start button.
// What the test measures is not settled: starting prepares the channel settings
// it would use and discards them; nothing reaches the board and no file is written.
#include <QDialog>

#include "MyBaseDlg.h"

class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace workbench {

class TDeviceParams;

class TADCTestDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TADCTestDlg(QWidget* parent = nullptr);

  void GetNameButtonClick();
  void StartButtonClick();
  int GetChannelIndex() const;
  int GetFilter() const { return 0; }
  int GetRange() const { return 0; }

  // The settings a test run uses.
  void PrepareParams(TDeviceParams& params) const;

  QLineEdit* FileNameEdit = nullptr;
  QPushButton* GetNameButton = nullptr;
  QGroupBox* ChannelRadioGroup = nullptr;
  QRadioButton* ChannelItems[2] = {};  // "А", "Б"
  QPushButton* StartButton = nullptr;
  // The save dialog of the file name, made when first asked for.
  QFileDialog* SaveDlg();

 private:
  QFileDialog* saveDlg_ = nullptr;
};

inline TADCTestDlg* ADCTestDlg = nullptr;

}  // namespace workbench
