/*
 * Keeps a frequency entry made of a spin edit, a slider and decade buttons in step with a bound
 * signal set. A user edit runs through SetSpinValue or FrequencyChanged to Apply, which writes the
 * set and then shows the frequency the set really achieves. Binding goes the other way: SetParams
 * takes the limits, and ParamsToControls loads mode, frequency and auto range. Three flags break
 * the loops: Updating marks changes made by the dialog itself, reading_ stops a binding from
 * writing back, and applying_ stops a write from being read back. The set is not owned, so hiding,
 * destruction of the set or destruction of the dialog must unbind it.
 */
#include "GenerDlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Application.h"
#include "EnhButtn.h"
#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "GenPictures.h"
#include "GeneratorActions.h"
#include "Reposit/SignalParams.h"
#include "Reposit/UnitFormat.h"
#include "Units/NumberText.h"
#include "korvex/Help.h"
#include "korvex/QtPlatform.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TBaseGeneratorDlg, IGeneratorDialog)

namespace {

constexpr int DesignWidth = 251;
constexpr int DesignHeight = 585;
// Indexed by the checked decade button: index 0 is 0.01, index 2 is 1, index 8 is 1e6.
constexpr double Multipliers[9] = {0.01, 0.1, 1, 10, 100, 1e3, 1e4, 1e5, 1e6};

// Round half to even, in extended precision.
long double RoundHalfEven(long double v) { return std::nearbyint(v); }
// Rounds to two decimals, ties to the even digit: 2.125 becomes 212.5, then 212, then 2.12.
double Round2(double v) { return static_cast<double>(RoundHalfEven(static_cast<long double>(v) * 100) / 100); }

QLabel* BlueLabel(const QString& text, int pixels, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  return label;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TBaseGeneratorDlg::TBaseGeneratorDlg(QWidget* parent)
    : TMyBaseForm(QStringLiteral("BaseGeneratorDlg"), parent) {
  setWindowTitle(QString::fromUtf8(GeneratorDlgCaption));
  setSizeGripEnabled(false);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  // The vertical bar stays off until FitHeight enables it on show; FormHide switches it off again.
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scrollArea_);
  content_ = new QWidget;
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(3, 2, 3, 2);
  contentLayout_->setSpacing(2);
  scrollArea_->setWidget(content_);

  CommonParametersGroupBox = new QGroupBox(QStringLiteral("&Частота: "), content_);
  auto* group = new QVBoxLayout(CommonParametersGroupBox);
  group->setContentsMargins(6, 4, 6, 6);
  group->setSpacing(3);

  AutoRangeCheckBox = new TCheckBox95(QStringLiteral("&Авто"), CommonParametersGroupBox);
  AutoRangeCheckBox->setToolTip(QStringLiteral("Автоматическое переключение диапазонов"));
  AutoRangeCheckBox->SetWordWrap(true);
  group->addWidget(AutoRangeCheckBox);

  FrequencyTrackBar = new QSlider(Qt::Horizontal, CommonParametersGroupBox);
  FrequencyTrackBar->setRange(1, 100);
  FrequencyTrackBar->setValue(1);
  FrequencyTrackBar->setPageStep(1);
  FrequencyTrackBar->setTickInterval(3);
  FrequencyTrackBar->setTickPosition(QSlider::TicksBelow);
  FrequencyTrackBar->setToolTip(QStringLiteral("Frequency/period fine adjustment"));
  group->addWidget(FrequencyTrackBar);

  auto* rangeRow = new QHBoxLayout;
  RangeStartLabel = BlueLabel(QStringLiteral("1"), 12, CommonParametersGroupBox);
  RangeEndLabel = BlueLabel(QStringLiteral("100"), 12, CommonParametersGroupBox);
  rangeRow->addWidget(RangeStartLabel);
  rangeRow->addStretch(1);
  rangeRow->addWidget(RangeEndLabel);
  group->addLayout(rangeRow);

  auto* entryRow = new QHBoxLayout;
  FrequencySpeedButton = new QToolButton(CommonParametersGroupBox);
  FrequencySpeedButton->setText(QStringLiteral("&Частота"));
  FrequencySpeedButton->setToolTip(QStringLiteral("Переключатель частота / период"));
  FrequencySpeedButton->setCheckable(true);
  FrequencySpeedButton->setFixedSize(97, 26);
  FrequencySpinEdit = new TEnhSpinEdit(CommonParametersGroupBox);
  FrequencySpinEdit->SetIncrement(0.1);
  FrequencySpinEdit->MinValue = 1;
  FrequencySpinEdit->MaxValue = 100;
  FrequencySpinEdit->SetValue(2);
  FrequencySpinEdit->SetAcceleration(5);
  FrequencySpinEdit->SetAccelerationTime(8);
  FrequencySpinEdit->setFixedSize(78, std::max(26, FrequencySpinEdit->MinimumHeightForFont()));
  AsteriskLabel = new QLabel(QStringLiteral("X"), CommonParametersGroupBox);
  AsteriskLabel->hide();
  entryRow->addWidget(FrequencySpeedButton);
  entryRow->addSpacing(12);
  entryRow->addWidget(FrequencySpinEdit);
  entryRow->addWidget(AsteriskLabel);
  entryRow->addStretch(1);
  group->addLayout(entryRow);

  MultiplierRadioGroup = new QGroupBox(QStringLiteral("&Множитель: "), CommonParametersGroupBox);
  auto* grid = new QGridLayout(MultiplierRadioGroup);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(1);
  multiplierGroup_ = new QButtonGroup(this);
  multiplierGroup_->setExclusive(true);
  // The button id equals its index in Multipliers, which is what ItemIndex relies on. The captions
  // set here are the exponents -2..6; SetMultiplierCaptions replaces them when the entry mode is
  // first set.
  for (int i = 0; i < 9; ++i) {
    auto* button = new QRadioButton(QString::number(i - 2), MultiplierRadioGroup);
    MultiplierButtons[static_cast<size_t>(i)] = button;
    multiplierGroup_->addButton(button, i);
    grid->addWidget(button, i / 3, i % 3);
  }
  SetItemIndex(1);
  group->addWidget(MultiplierRadioGroup);

  auto* values = new QGridLayout;
  values->setHorizontalSpacing(4);
  FrequencyLabel = BlueLabel(QStringLiteral("Частота"), 13, CommonParametersGroupBox);
  FrequencyValueLabel = new QLabel(QStringLiteral("1 Hz"), CommonParametersGroupBox);
  PeriodLabel = BlueLabel(QStringLiteral("Период"), 13, CommonParametersGroupBox);
  PeriodValueLabel = new QLabel(QStringLiteral("1 us"), CommonParametersGroupBox);
  values->addWidget(FrequencyLabel, 0, 0);
  values->addWidget(FrequencyValueLabel, 0, 1);
  values->addWidget(PeriodLabel, 0, 2);
  values->addWidget(PeriodValueLabel, 0, 3);
  values->setColumnStretch(1, 1);
  values->setColumnStretch(3, 1);
  group->addLayout(values);

  StartTimeFieldView = new TFieldView(content_);
  StartTimeFieldView->hide();
  LengthFieldView = new TFieldView(content_);
  LengthFieldView->hide();
  contentLayout_->addWidget(CommonParametersGroupBox);
  contentLayout_->addWidget(StartTimeFieldView);
  contentLayout_->addWidget(LengthFieldView);
  // This stretch must stay the last item of the layout: AddTopAligned inserts just before it,
  // which keeps added controls packed at the top.
  contentLayout_->addStretch(1);

  FrequencySpinEdit->OnChange = [this](QObject* s) { Guarded([this, s] { FrequencySpinEditChange(s); }); };
  FrequencySpinEdit->OnBeforeIncrement = [this](QObject* s) {
    Guarded([this, s] { FrequencySpinEditBeforeIncrement(s); });
  };
  FrequencySpinEdit->OnBeforeDecrement = [this](QObject* s) {
    Guarded([this, s] { FrequencySpinEditBeforeDecrement(s); });
  };
  // valueChanged also fires when code moves the slider, so code goes through SetTrackBar, which
  // blocks it. The idClicked and clicked signals connected below fire for user clicks only.
  connect(FrequencyTrackBar, &QSlider::valueChanged, this, [this] { Guarded([this] { FrequencyTrackBarChange(); }); });
  connect(multiplierGroup_, &QButtonGroup::idClicked, this,
          [this] { Guarded([this] { MultiplierRadioGroupClick(MultiplierRadioGroup); }); });
  connect(FrequencySpeedButton, &QToolButton::clicked, this, [this] { Guarded([this] { FrequencySpeedButtonClick(); }); });
  connect(AutoRangeCheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { AutoRangeCheckBoxClick(); }); });

  resize(DesignWidth, DesignHeight);
  // Runs last because it uses the spin edit, slider, labels and buttons built above.
  FormCreate();
}

TBaseGeneratorDlg::~TBaseGeneratorDlg() {
  // A docked dialog has no placement of its own.
  if (isWindow()) FormDestroy();
  // A virtual call in a destructor reaches this class's version, not a descendant's. It is needed
  // because the set's destroy hook captures this and would otherwise outlive the dialog.
  ReleaseParams();
}

void TBaseGeneratorDlg::FormCreate() {
  TMyBaseDlg::FormCreate();
  {
    TFlagScope updating(Updating);
    // With the upper limit still 0, UpdateRange returns early here; the next call completes the
    // pair and sets the ranges.
    SetRangeLimit(0, 0.01);
    SetRangeLimit(1, 30000000);
  }
  UpdateRange();
  // Mode 0 is stored first so that SetFrequencyMode(1) sees a change and sets captions and values.
  // The initial spin value 2 thereby becomes 100 / 2 = 50.
  FrequencyMode = 0;
  SetFrequencyMode(1);
  setMinimumWidth(DesignWidth);
}

void TBaseGeneratorDlg::Guarded(const std::function<void()>& handler) {
  korvex::qt::Guard(this, ApplicationTitle(), handler);
}

int TBaseGeneratorDlg::ItemIndex() const { return multiplierGroup_->checkedId(); }

double TBaseGeneratorDlg::Multiplier() const {
  const int index = ItemIndex();
  // checkedId is -1 when no button is checked; the factor is then 1.
  return index >= 0 && index < 9 ? Multipliers[index] : 1;
}

void TBaseGeneratorDlg::SetItemIndex(int index) {
  // The index must be 0..8, as it is not checked here. Callers clamp or assert it first.
  QSignalBlocker blocker(multiplierGroup_);
  MultiplierButtons[static_cast<size_t>(index)]->setChecked(true);
}

void TBaseGeneratorDlg::SetTrackBar(QSlider* slider, int position) {
  // Without the blocker the slider's whole number would come back as user input: a spin value of
  // 2.5 puts the slider at 2, and the handler would then set the entry to 2.
  QSignalBlocker blocker(slider);
  slider->setValue(position);
}

// Binding.

bool TBaseGeneratorDlg::ChangeSignalParams(TSignalParams* set) {
  SetParams(set);
  // Lets reject() close the dialog while exec() runs. Closing hides the dialog, and FormHide then
  // unbinds the set, so Params is null again when this returns.
  inModalLoop_ = true;
  const int result = exec();
  inModalLoop_ = false;
  return result == QDialog::Accepted;
}

void TBaseGeneratorDlg::SetDestroyHook(TSignalParams* set) {
  // Has to run while Params still names the previous set. Taking the hook off that set keeps its
  // later destruction from unbinding the new one.
  if (Params && Params != set) Params->SetOnDestroy(nullptr);
  if (set) set->SetOnDestroy([this](Units::TObject*) { ReleaseParams(); });
}

void TBaseGeneratorDlg::SetParams(TSignalParams* set) {
  KORVEX_ASSERT(set != nullptr);
  // The limits come before the values because ShowFrequency clamps the decade and the spin value
  // against them.
  SetRangeLimit(0, set->GetFrequencyLimit(false));
  SetRangeLimit(1, set->GetFrequencyLimit(true));
  SetDestroyHook(set);
  Params = set;
  // Must precede ParamsToControls, which does nothing while unbound.
  Bound = true;
  ParamsToControls();
  {
    // SetField fires the view's OnChange once; Updating marks that as a change made by the dialog,
    // not by the user.
    TFlagScope updating(Updating);
    const bool window = !set->WholePeriod();
    StartTimeFieldView->setVisible(window);
    LengthFieldView->setVisible(window);
    StartTimeFieldView->SetField(&set->StartField());
    LengthFieldView->SetField(&set->LengthField());
  }
  FitHeight();
}

// May be called repeatedly: with no set bound it only clears the views again. The views hold
// unowned pointers to fields of the set, so they have to let go before the set is gone.
void TBaseGeneratorDlg::ReleaseParams() {
  if (Params) {
    Params->SetOnDestroy(nullptr);
    Params = nullptr;
  }
  Bound = false;
  StartTimeFieldView->SetField(nullptr);
  LengthFieldView->SetField(nullptr);
}

QAction* TBaseGeneratorDlg::GetSelectedAction() const {
  for (QAction* action : SignalSelectionActionList)
    if (action->isChecked()) return action;
  return nullptr;
}

void TBaseGeneratorDlg::SetRange(double, double) {}

void TBaseGeneratorDlg::AddSelectionAction(QAction* action, const QIcon& picture) {
  int index = -1;
  if (!picture.isNull()) {
    SignalsImageList.push_back(picture);
    index = static_cast<int>(SignalsImageList.size()) - 1;
  }
  action->setIcon(index >= 0 ? SignalsImageList[static_cast<size_t>(index)] : QIcon());
  // The dialog owns the action from here on and the list keeps a plain pointer. A listed action
  // must not be deleted while the dialog lives, since GetSelectedAction dereferences the entries.
  action->setParent(this);
  SignalSelectionActionList.push_back(action);
}

void TBaseGeneratorDlg::AddSelectionAction(TGenerator& generator) {
  auto* action = new TSelectGeneratorAction(this);
  action->SetGeneratorClass(&generator);
  SetActionHint(*action, Text(generator.GetName()));
  AddSelectionAction(action, SignalPicture(generator.GetIcon()));
}

void TBaseGeneratorDlg::LockFrequency(bool lock) {
  if (!Bound) return;
  CommonParametersGroupBox->setEnabled(!lock);
  // Sets the state on every descendant widget, not just the group, so unlocking also enables a
  // child that had been disabled on its own.
  for (QWidget* child : CommonParametersGroupBox->findChildren<QWidget*>()) child->setEnabled(!lock);
}

void TBaseGeneratorDlg::FitHeight() {
  // The layout keeps the client at least as high as its shown children reach.
  contentLayout_->activate();
  scrollArea_->verticalScrollBar()->setSingleStep(1);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Controls and set.

void TBaseGeneratorDlg::ParamsToControls() {
  if (!Bound || !Params || applying_) return;
  // ShowFrequency below passes through Apply; this flag makes Apply return, so loading leaves the
  // set untouched.
  TFlagScope reading(reading_);
  // The mode goes first because it decides whether ShowFrequency turns the frequency into v or 100
  // / v.
  SetFrequencyMode(Params->FrequencyMode());
  ShowFrequency(Params->GetRealFrequency());
  QSignalBlocker blocker(AutoRangeCheckBox);
  AutoRangeCheckBox->setChecked(Params->AutoRange() != 0);
}

void TBaseGeneratorDlg::ControlsToParams() {
  // A hidden dialog writes nothing, even if a set is still bound.
  if (!Showing() || !Params) return;
  Params->SetFrequency(Frequency);
  Params->SetFrequencyMode(FrequencyMode);
  Params->SetAutoRange(AutoRangeCheckBox->isChecked() ? 1 : 0);
}

void TBaseGeneratorDlg::Apply() {
  if (!Bound || !Params || !Showing() || reading_) return;
  {
    TFlagScope applying(applying_);
    ControlsToParams();
  }
  // Params is tested again because writing the set can trigger code that unbinds it. Frequency
  // then becomes the achieved value in place of the requested one.
  if (Params) UpdateValueLabels(Params->GetRealFrequency());
}

void TBaseGeneratorDlg::UpdateValueLabels(double f) {
  if (!Params) return;
  Frequency = f;
  // The labels show what the set achieves, not f. On the first pass of an edit that is still the
  // old value; Apply refreshes it after writing.
  const double achieved = Params->GetRealFrequency();
  const TUnitValue frequency = SplitFrequencyUnit(achieved);
  FrequencyValueLabel->setText(Text(Units::FormatGeneral(frequency.Mantissa, 3) + frequency.Unit));
  // A zero frequency has no period, so a question mark replaces the division.
  if (achieved != 0) {
    PeriodValueLabel->setText(Text(FormatTimeValue(1 / achieved)));
  } else {
    PeriodValueLabel->setText(QStringLiteral("?"));
  }
}

void TBaseGeneratorDlg::FrequencyChanged(double f) {
  // Stores f in Frequency, which ControlsToParams then writes; Apply before this would send the
  // previous value.
  UpdateValueLabels(f);
  if (!Updating) Apply();
}

void TBaseGeneratorDlg::SetSpinValue(double v) {
  const double m = Multiplier();
  // With M = 10 and v = 25 this is 250 in frequency entry and 10 * 100 / 25 = 40 in period entry.
  // v must not be 0; UpdateRange keeps the spin minimum at 1 or more.
  FrequencyChanged(FrequencyMode ? m * v : m * 100 / v);
  SpinValue = v;
  if (!Updating) {
    // Setting the edit can call its OnChange, which the handler ignores while Updating is set.
    // SpinValue is then read back so that it matches what the edit holds.
    TFlagScope updating(Updating);
    FrequencySpinEdit->SetValue(v);
    SpinValue = FrequencySpinEdit->Value();
    SetTrackBar(FrequencyTrackBar, static_cast<int>(RoundHalfEven(v)));
  }
}

void TBaseGeneratorDlg::ShowFrequency(double f) {
  if (f == Frequency) return;
  SetMultiplier(f <= 0.1 ? 0.01 : FindNiceStep(f, 100, 100));
  // Read back instead of reusing the requested factor, because SetMultiplier may have clamped the
  // decade. For f = 40 and M = 1, v is 40 in frequency entry and 100 / 40 = 2.5 in period entry.
  const double m = Multiplier();
  const double v = f / m;
  SetSpinValue(FrequencyMode ? Round2(v) : Round2(100 / v));
  TFlagScope updating(Updating);
  // Recomputes Frequency from the rounded spin value. Updating is set, so this does not call
  // Apply.
  FrequencyChanged(FrequencyMode ? m * SpinValue : m * 100 / SpinValue);
}

void TBaseGeneratorDlg::SetMultiplier(double m) {
  // M = 1000 gives 3 + 2 = 5. A factor below 0.01, such as 0.001, gives -1 and fails the
  // assertion.
  const int index = static_cast<int>(RoundHalfEven(std::log10(static_cast<long double>(m)))) + 2;
  KORVEX_ASSERT_MSG(index >= 0 && index <= 8, InvalidMultiplierText);
  SetItemIndex(index);
  // Clamping comes before UpdateRange so that the spin limits are computed for the decade finally
  // chosen.
  ClampMultiplier();
  UpdateRange();
}

void TBaseGeneratorDlg::SetMultiplierCaptions() {
  const char* const* labels = FrequencyMode ? FrequencyDecadeLabels : PeriodDecadeLabels;
  for (size_t i = 0; i < MultiplierButtons.size(); ++i) MultiplierButtons[i]->setText(QString::fromUtf8(labels[i]));
}

void TBaseGeneratorDlg::SetFrequencyMode(uint8_t mode) {
  TFlagScope updating(Updating);
  if (mode != FrequencyMode) {
    FrequencyMode = mode;
    // Replacing v by 100 / v keeps the frequency: v = 25 means 25 M, and in period entry 4 means
    // 100 / 4 * M = 25 M.
    FrequencySpinEdit->SetValue(100 / FrequencySpinEdit->Value());
    SpinValue = FrequencySpinEdit->Value();
    SetTrackBar(FrequencyTrackBar, static_cast<int>(RoundHalfEven(SpinValue)));
    {
      QSignalBlocker blocker(FrequencySpeedButton);
      // The button is down in period entry and up in frequency entry.
      FrequencySpeedButton->setChecked(!mode);
    }
    FrequencySpeedButton->setText(QString::fromUtf8(mode ? FrequencyModeCaption : PeriodModeCaption));
    SetMultiplierCaptions();
  }
  UpdateRange();
}

void TBaseGeneratorDlg::SetRangeLimit(int index, double f) {
  RangeLimits[static_cast<size_t>(index)] = f;
  UpdateRange();
}

// Derives the spin and slider limits from the frequency limits for the current decade and mode,
// within 1..100, then clamps the spin value. Missing or crossed limits leave everything as it was,
// which covers the moment when just one of the two has been replaced.
void TBaseGeneratorDlg::UpdateRange() {
  const double lower = RangeLimits[0];
  const double upper = RangeLimits[1];
  if (lower == 0 || upper == 0 || lower > upper) return;
  TFlagScope updating(Updating);
  const double m = Multiplier();
  const auto setSpan = [this](QLabel* label, int position, bool top) {
    // Moving an end of the range can also move the slider, and that must not count as user input.
    QSignalBlocker blocker(FrequencyTrackBar);
    if (top)
      FrequencyTrackBar->setMaximum(position);
    else
      FrequencyTrackBar->setMinimum(position);
    label->setText(QString::number(top ? FrequencyTrackBar->maximum() : FrequencyTrackBar->minimum()));
    const int span = FrequencyTrackBar->maximum() - FrequencyTrackBar->minimum();
    FrequencyTrackBar->setTickInterval(span >= 10 ? span / 10 : 1);
  };
  // In period entry the ends swap, since the lowest frequency has the longest period. With M = 1e6
  // and an upper limit of 3e7, frequency entry tops out at 30, while period entry starts at 1e8 /
  // 3e7 = 3.33, shown on the slider as 3.
  const double top = std::min(100.0, FrequencyMode ? upper / m : m * 100 / lower);
  if (top != FrequencySpinEdit->MaxValue) {
    FrequencySpinEdit->MaxValue = top;
    setSpan(RangeEndLabel, static_cast<int>(RoundHalfEven(top)), true);
  }
  const double bottom = std::max(1.0, FrequencyMode ? lower / m : m * 100 / upper);
  if (bottom != FrequencySpinEdit->MinValue) {
    FrequencySpinEdit->MinValue = bottom;
    setSpan(RangeStartLabel, static_cast<int>(RoundHalfEven(bottom)), false);
  }
  FrequencySpinEdit->SetValue(
      std::min(FrequencySpinEdit->MaxValue, std::max(FrequencySpinEdit->MinValue, FrequencySpinEdit->Value())));
  SpinValue = FrequencySpinEdit->Value();
}

int TBaseGeneratorDlg::DecadeLimit(int index) const {
  // The result is a button index, clamped to 0..8. An upper limit of 3e7 gives 7.48 + 0.5, rounded
  // to 8, so M = 1e6 with v up to 30; a lower limit of 0.01 gives about -1.5 and is clamped to 0.
  const long double decade = std::log10(static_cast<long double>(RangeLimits[static_cast<size_t>(index)])) + 0.5L;
  return std::clamp(static_cast<int>(RoundHalfEven(decade)), 0, 8);
}

bool TBaseGeneratorDlg::CanChangeDecade(bool up) const {
  // Up means a higher frequency decade in both entry modes; period entry callers therefore pass
  // the opposite direction.
  return up ? DecadeLimit(1) > ItemIndex() : DecadeLimit(0) < ItemIndex();
}

void TBaseGeneratorDlg::ClampMultiplier() {
  // The lower limit is applied last, so it wins if the two ever cross.
  if (ItemIndex() > DecadeLimit(1)) SetItemIndex(DecadeLimit(1));
  if (ItemIndex() < DecadeLimit(0)) SetItemIndex(DecadeLimit(0));
}

// Handlers.

void TBaseGeneratorDlg::FrequencySpinEditChange(QObject*) {
  if (Updating) return;
  SetSpinValue(FrequencySpinEdit->Value());
}

void TBaseGeneratorDlg::FrequencySpinEditBeforeIncrement(QObject* sender) {
  if (Updating) return;
  // Taken before SetMultiplier, whose UpdateRange may clamp the edit to the new decade's limits.
  const double value = FrequencySpinEdit->Value();
  if (value >= 0.9 * FrequencySpinEdit->MaxValue && CanChangeDecade(FrequencyMode != 0) &&
      AutoRangeCheckBox->isChecked()) {
    // The decade moves and the value shrinks tenfold, so the frequency holds: 95 * 10 becomes 9.5
    // * 100, both 950. In period entry the decade goes down instead: 100 / 95 * 100 equals 100 /
    // 9.5 * 10.
    SetMultiplier(FrequencyMode ? Multiplier() * 10 : Multiplier() / 10);
    FrequencySpinEdit->SetValue(value / 10);
  }
  SpinValue = FrequencySpinEdit->Value();
  FrequencySpinEditChange(sender);
}

void TBaseGeneratorDlg::FrequencySpinEditBeforeDecrement(QObject* sender) {
  if (Updating) return;
  const double value = FrequencySpinEdit->Value();
  // The mirror of the increment case: at a tenth of the maximum or less, 8 * 100 becomes 80 * 10,
  // leaving room to step down.
  if (value <= 0.1 * FrequencySpinEdit->MaxValue && CanChangeDecade(FrequencyMode == 0) &&
      AutoRangeCheckBox->isChecked()) {
    SetMultiplier(FrequencyMode ? Multiplier() / 10 : Multiplier() * 10);
    FrequencySpinEdit->SetValue(value * 10);
  }
  SpinValue = FrequencySpinEdit->Value();
  FrequencySpinEditChange(sender);
}

void TBaseGeneratorDlg::FrequencyTrackBarChange() {
  if (Updating) return;
  // The slider knows whole numbers only, so moving it drops any decimals of the spin value.
  SetSpinValue(FrequencyTrackBar->value());
}

void TBaseGeneratorDlg::MultiplierRadioGroupClick(QObject* sender) {
  // The clicked button is already checked here; a decade outside the set's limits falls back to
  // the nearest allowed one.
  ClampMultiplier();
  if (Updating || sender != MultiplierRadioGroup) return;
  const double m = Multiplier();
  // The spin value stays and the frequency follows the decade: v = 5 goes from 50 to 500 when M
  // changes from 10 to 100.
  FrequencyChanged(FrequencyMode ? m * SpinValue : m * 100 / SpinValue);
  UpdateRange();
}

void TBaseGeneratorDlg::FrequencySpeedButtonClick() {
  SetFrequencyMode(FrequencyMode ? 0 : 1);
  // The entry kind is the set's, as soon as it is chosen.
  if (Bound && Params && Showing()) Params->SetFrequencyMode(FrequencyMode);
}

void TBaseGeneratorDlg::AutoRangeCheckBoxClick() {
  if (Bound && Params && Showing()) Params->SetAutoRange(AutoRangeCheckBox->isChecked() ? 1 : 0);
}

void TBaseGeneratorDlg::FormShow() {
  if (!GetSelectedAction() && !SignalSelectionActionList.empty()) {
    QAction* first = SignalSelectionActionList.front();
    // A QAction has to be checkable before it can be checked.
    first->setCheckable(true);
    first->setChecked(true);
  }
  FitHeight();
}

// Stops reads and writes at once; Params and its hook remain until ReleaseParams runs.
void TBaseGeneratorDlg::FormClose() { Bound = false; }

void TBaseGeneratorDlg::FormHide() {
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A hidden dialog holds no set: the set may go with its document.
  ReleaseParams();
}

void TBaseGeneratorDlg::setVisible(bool visible) {
  // Comparing the state before and after makes FormShow and FormHide run on real changes only, not
  // on a repeated show or hide. FormShow runs after the base call, when Showing() is already true.
  const bool was = Showing();
  TMyBaseForm<QDialog>::setVisible(visible);
  if (visible && !was) Guarded([this] { FormShow(); });
  if (!visible && was) FormHide();
}

void TBaseGeneratorDlg::reject() {
  if (inModalLoop_) QDialog::reject();
}

void TBaseGeneratorDlg::closeEvent(QCloseEvent* event) {
  FormClose();
  TMyBaseForm<QDialog>::closeEvent(event);
}

void TBaseGeneratorDlg::keyPressEvent(QKeyEvent* event) {
  // With no help context set, F1 goes to the base class like other keys.
  if (event->key() == Qt::Key_F1 && HelpContext != 0) {
    korvex::ShowHelpContext(HelpContext);
    return;
  }
  TMyBaseForm<QDialog>::keyPressEvent(event);
}

// The last layout item is the stretch, so count() - 1 is the slot just above it and successive
// calls keep their order.
void TBaseGeneratorDlg::AddTopAligned(QWidget* w) { InsertTopAligned(contentLayout_->count() - 1, w); }

void TBaseGeneratorDlg::InsertTopAligned(int index, QWidget* w) {
  w->setParent(content_);
  contentLayout_->insertWidget(index, w);
}

}  // namespace workbench
