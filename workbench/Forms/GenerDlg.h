#pragma once
// TBaseGeneratorDlg: the parameter dialog every generator kind derives from. It enters
// the set's repetition frequency, or its period, as spin value v (1..100) times a decade
// multiplier M = 10^(ItemIndex - 2) (ItemIndex 0..8): F = v M, or F = (100 / v) M in
// period entry; it shows the achieved frequency and period, and the set's start-time
// and length fields when the set's window is not one whole period.
//
//   dlg->SetParams(&set);        // binds (reads only: nothing is written into the set)
//   ...user edits...             // each change reaches the set at once (Apply), and the
//                                // set's OnChange regenerates its document
//   dlg->LockFrequency(true);    // frequency controls disabled (synthesis modes)
//   dlg->hide();                 // unbinds: the dialog then holds no set
// A set that is destroyed while bound unbinds the dialog first (its OnDestroy).
//
// Descendants (the kinds' dialogs):
//   - add their controls to the scrolled client with AddTopAligned (stacked below the
//     frequency group and the window fields, in order) or ContentLayout();
//   - extend SetParams (call the base's), ParamsToControls / ControlsToParams;
//   - name their kind: GetGeneratorName (caption of the new-signal action), Hint
//     ("short|long", its hint), GetShortCut, GetKindNumber, windowIcon (its picture);
//   - a kind of the repository declares KORVEX_CLASS with its registered dialog class
//     name, and is made by RegisterGeneratorDialog (GeneratorActions.h).
// Select actions of the kind's generators arrive through AddSelectionAction; the first
// checked one is GetSelectedAction.
//
// The form is a QDialog so that ChangeSignalParams can show it modally; docked, it is a
// child widget of the main window's tool panel and Escape does not close it.
#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <array>
#include <cstdint>
#include <vector>

#include "MyBaseDlg.h"
#include "Reposit/GeneratorsDB.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace workbench {

class TCheckBox95;
class TEnhSpinEdit;
class TFieldView;
class TSignalParams;

inline constexpr const char* GeneratorDlgCaption = "Генератор";
inline constexpr const char* FrequencyModeCaption = "Частота";  // 65244
inline constexpr const char* PeriodModeCaption = "Период";      // 65245
inline constexpr const char* InvalidMultiplierText = "TBaseGeneratorDlg: Invalid frequency multiplier";

class TBaseGeneratorDlg : public TMyBaseForm<QDialog>, public IGeneratorDialog {
  Q_OBJECT
  KORVEX_CLASS(TBaseGeneratorDlg)

 public:
  explicit TBaseGeneratorDlg(QWidget* parent = nullptr);
  ~TBaseGeneratorDlg() override;

  // SetParams(set), then modal; true when closed with OK.
  virtual bool ChangeSignalParams(TSignalParams* set);
  virtual void SetParams(TSignalParams* set);
  // The first checked action of SignalSelectionActionList, or nullptr.
  virtual QAction* GetSelectedAction() const;
  virtual QKeySequence GetShortCut() const { return {}; }
  virtual QString GetGeneratorName() const { return QStringLiteral("Generator"); }
  // Controls into the set (when bound and shown), then the achieved frequency shown.
  virtual void Apply();
  virtual void ParamsToControls();
  virtual void ControlsToParams();
  virtual void SetModalFlag(bool modal) { modalFlag_ = modal; }
  virtual int GetKindNumber() const { return -1; }
  // The time range selected in the chart, seconds.
  virtual void SetRange(double t1, double t2);
  // The picture joins SignalsImageList (index -1 for none) and is the action's icon; the
  // action joins SignalSelectionActionList.
  virtual void AddSelectionAction(QAction* action, const QIcon& picture);
  // The repository's request: a select action for generator, owned by the dialog.
  void AddSelectionAction(TGenerator& generator) override;

  virtual void LockFrequency(bool lock);
  // The scroll range follows the lowest child; the position stays.
  void FitHeight();

  // "short|long"
  QString Hint;
  int HelpContext = 0;

  // State (read by tests and descendants).
  double Frequency = 0;
  double SpinValue = 0;
  uint8_t FrequencyMode = 0;  // 1 frequency entry, 0 period entry
  std::array<double, 2> RangeLimits{};
  bool Updating = false;
  TSignalParams* Params = nullptr;
  bool Bound = false;
  bool ModalFlag() const { return modalFlag_; }

  int ItemIndex() const;
  double Multiplier() const;
  // Shown: explicitly made visible (a docked dialog stays shown on a hidden page).
  bool Showing() const { return !isHidden(); }

  // Components.
  QGroupBox* CommonParametersGroupBox;
  TCheckBox95* AutoRangeCheckBox;
  QSlider* FrequencyTrackBar;
  QLabel* RangeStartLabel;
  QLabel* RangeEndLabel;
  QToolButton* FrequencySpeedButton;
  TEnhSpinEdit* FrequencySpinEdit;
  QLabel* AsteriskLabel;
  QGroupBox* MultiplierRadioGroup;
  std::array<QRadioButton*, 9> MultiplierButtons{};
  QLabel* FrequencyLabel;
  QLabel* FrequencyValueLabel;
  QLabel* PeriodLabel;
  QLabel* PeriodValueLabel;
  TFieldView* StartTimeFieldView;
  TFieldView* LengthFieldView;
  std::vector<QIcon> SignalsImageList;
  std::vector<QAction*> SignalSelectionActionList;

  // Handlers.
  void FormShow();
  void FormClose();
  void FormHide();
  void FrequencySpinEditChange(QObject* sender);
  void FrequencySpinEditBeforeIncrement(QObject* sender);
  void FrequencySpinEditBeforeDecrement(QObject* sender);
  void FrequencyTrackBarChange();
  void MultiplierRadioGroupClick(QObject* sender);
  void FrequencySpeedButtonClick();
  void AutoRangeCheckBoxClick();

  void SetFrequencyMode(uint8_t mode);
  void SetMultiplier(double m);
  void SetSpinValue(double v);
  void ShowFrequency(double f);
  void SetRangeLimit(int index, double f);
  void UpdateRange();
  int DecadeLimit(int index) const;
  bool CanChangeDecade(bool up) const;
  void ClampMultiplier();

  void setVisible(bool visible) override;

 public slots:
  // Only a modal dialog closes with Escape.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QWidget* Content() const { return content_; }
  QVBoxLayout* ContentLayout() const { return contentLayout_; }
  // Appends w below the top-aligned controls.
  void AddTopAligned(QWidget* w);
  // Inserts w into the top-aligned stack at index (0: above the frequency group).
  void InsertTopAligned(int index, QWidget* w);
  // The set lets go of the dialog and every view lets go of its field.
  virtual void ReleaseParams();

 private:
  void FormCreate();
  void FrequencyChanged(double f);
  void UpdateValueLabels(double f);
  void SetItemIndex(int index);
  void SetTrackBar(QSlider* slider, int position);
  void SetMultiplierCaptions();
  void Guarded(const std::function<void()>& handler);
  void SetDestroyHook(TSignalParams* set);

  QScrollArea* scrollArea_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QButtonGroup* multiplierGroup_;
  bool modalFlag_ = false;
  // Set while a binding reads the set: nothing goes back into it.
  bool reading_ = false;
  // Set while the controls write the set: a rebinding it causes does not read them back.
  bool applying_ = false;
  bool inModalLoop_ = false;
};

}  // namespace workbench
