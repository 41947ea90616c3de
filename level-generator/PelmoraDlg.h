#pragma once
// The level generator's main dialog and its about box.
#include <QDialog>
#include <QIcon>
#include <functional>
#include <map>
#include <optional>

#include "LevelGenerator.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace pelmora {

// Control and command numbers of the dialog.
enum : int {
  IDD_ABOUTBOX = 100,
  IDS_ABOUTBOX = 101,
  IDD_PELMORA_DIALOG = 102,
  IDR_MAINFRAME = 128,
  IDR_MENU = 133,
  IDI_GREEN = 136,
  IDI_RED = 137,
  IDI_GREY = 138,
  IDCANCEL = 2,
  IDC_CH1_SETPOINT = 1001,
  IDC_START = 1002,
  IDC_CH2_SETPOINT = 1003,
  IDC_CH1_CODE = 1004,
  IDC_CH2_CODE = 1005,
  IDC_CH1_ADCCODE = 1006,
  IDC_CH2_ADCCODE = 1007,
  IDC_CH1_VOLTAGE = 1008,
  IDC_CH2_VOLTAGE = 1009,
  IDC_GROUP_A = 1011,
  IDC_GROUP_B = 1012,
  IDC_CH1_2V = 1013,
  IDC_CH1_8V = 1014,
  IDC_CH2_2V = 1015,
  IDC_CH2_8V = 1016,
  IDC_SPIN1 = 1017,
  IDC_SPIN2 = 1018,
  IDC_CH1_LAMP = 1019,
  IDC_CH2_LAMP = 1020,
  IDC_CHANNEL_A = 1021,
  IDC_CHANNEL_B = 1022,
  IDM_ABOUTBOX = 16,
  ID_CONTROL_REREAD_EEPROM = 32771,
  kTimerId = 101,
};

// The dialog's icons, drawn: 128 application, 136 green, 137 red, 138 grey.
QIcon PelmoraIcon(int id);

// An up-down control beside its buddy edit: the arrows (and the buddy's arrow
// keys) report a position change, -1 upwards and +1 downwards.
class CUpDown : public QWidget {
  Q_OBJECT
 public:
  CUpDown(QLineEdit* buddy, QWidget* parent);
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  void DeltaPos(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* buddy_;
  QToolButton* up_;
  QToolButton* down_;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CPelmoraDlg : public QDialog {
  Q_OBJECT
 public:
  CPelmoraDlg(const CBrivelXImports& board, HMODULE module, QWidget* parent = nullptr);

  // Start-up, then the modal loop. When start-up ends the process, its exit code.
  int DoModal();
  std::optional<int> ProcessExitCode() const { return exitCode_; }

  QWidget* GetDlgItem(int id) const;
  QMenuBar* Menu() const { return menu_; }
  QMenu* SystemMenu() const { return systemMenu_; }
  bool Running() const { return running_; }
  const CLevelGenerator& Generator() const { return gen_; }

  // Handlers.
  bool OnInitDialog();
  void OnSysCommand(int id);
  void OnStart();
  void OnTimer();
  void OnClose();
  void OnCancel();
  void OnRereadEeprom();
  void OnRange(int id);
  void OnDeltaPos(Channel c, int delta);
  void OnChannelA();
  void OnChannelB();

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Build();
  // Runs a handler; an exception ends it with an error box.
  void Handle(const std::function<void()>& action);
  void SetLamp(int id, int icon);
  void ShowCode(const QString& text);
  void ShowChannel(Channel c);
  void PlaceChannelSelectors();
  void ShowBox(const std::string& text, const std::string& caption, bool error);

  CLevelGenerator gen_;
  HMODULE module_;
  std::map<int, QWidget*> items_;
  QMenuBar* menu_ = nullptr;
  QMenu* systemMenu_ = nullptr;
  QTimer* timer_ = nullptr;
  bool running_ = false;
  int rangeChoice_[2] = {0, 0};
  QString codeText_[2];
  QString adcText_[2];
  std::optional<int> exitCode_;
};

}  // namespace pelmora
