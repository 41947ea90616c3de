#pragma once
// The voltmeter's main dialog, its up-down control and its about box.
#include <QDialog>
#include <QIcon>
#include <map>
#include <memory>

#include "MeasureController.h"
#include "RegistryKey.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace hollin {

// Resource, control and command numbers of the dialog.
enum : int {
  IDD_ABOUTBOX = 100,
  IDS_ABOUTBOX = 101,
  IDS_NO_VOLTMETER = 102,
  IDD_HOLLIN2_DIALOG = 102,
  IDR_MAINFRAME = 128,
  IDI_ABOUT = 129,
  IDM_ABOUTBOX = 16,
  IDC_CHANNEL1 = 1000,  // to 1003
  IDC_CAPTION_MAX = 1004,
  IDC_CAPTION_MIN = 1005,
  IDC_CAPTION_MEAN = 1014,
  IDC_CAPTION_RMS = 1015,
  IDC_CAPTION_STDDEV = 1016,
  IDC_START = 1030,
  IDC_STOP = 1031,
  IDC_SETZERO = 1032,
  IDC_EXIT = 1033,
  IDC_SPIN1 = 1037,
  IDC_BANKS = 1038,
  IDC_FREQUENCY = 1039,
  IDC_MEMSIZE = 1040,
  IDC_SETCOEF = 1041,
};

// The statistics label of a kind (CMeasureController::Kind) and channel 0 to 3.
int StatisticsLabelId(int kind, int channel);

// The program's icons, drawn: 128 the application, 129 the about box.
QIcon Hollin2Icon(int id);

// An up-down control beside its buddy edit. The arrows and the buddy's arrow
// keys ask for a position change; the change is made only when the handler
// accepts it, and then the buddy shows the new position.
class CUpDown : public QWidget {
  Q_OBJECT
 public:
  CUpDown(QLineEdit* buddy, QWidget* parent);
  void SetRange(int lower, int upper);
  void SetPos(int pos);
  int Pos() const { return pos_; }
  // Returns true to refuse the change.
  std::function<bool(int pos, int delta)> onDeltaPos;
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  void Step(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* buddy_;
  QToolButton* up_;
  QToolButton* down_;
  int lower_ = 0, upper_ = 100, pos_ = 0;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CHollin2Dlg : public QDialog, private CMeasureUi {
  Q_OBJECT
 public:
  CHollin2Dlg(const BrivelXImports& board, HMODULE module, QWidget* parent = nullptr);
  ~CHollin2Dlg() override;

  // Start-up, then the modal loop; -1 when start-up ended the dialog.
  int DoModal();

  QWidget* GetDlgItem(int id) const;
  QMenu* SystemMenu() const { return systemMenu_; }
  CMeasureController& Controller() { return *controller_; }

  // Handlers.
  bool OnInitDialog();
  void OnSysCommand(int id);
  void OnStart();
  void OnStop();
  void OnChannel(int channel);  // 1 to 4
  void OnExit();
  void OnSetZero();
  void OnSetCoef();
  bool OnDeltaPosSpin(int pos, int delta);  // true refuses
  void SetMemBanks(uint32_t banks, bool store);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Build();
  QString String(int id) const;
  // CMeasureUi
  void SetLabelText(Label label, const std::string& text) override;
  void ShowMessage(const korvex::MessageBoxRequest& request) override;

  HMODULE module_;
  std::map<int, QWidget*> items_;
  QMenu* systemMenu_ = nullptr;
  CUpDown* spin_ = nullptr;
  CRegistryKey key_;
  uint32_t mask_ = 0;
  std::unique_ptr<CMeasureController> controller_;  // last: goes first
};

}  // namespace hollin
