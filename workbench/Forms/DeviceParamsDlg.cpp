/*
 * Edits the bound device settings and passes changes on to the channels that use them.
 * SetDeviceParams hooks the settings' OnChange and UpdateControls copies them into the controls;
 * user actions run through Handle, write a setting and call DeviceParamsChanged. Sync times are
 * worked out in whole picoseconds: an entry is read, fitted to what the mode and clock allow,
 * shown as the real value and stored. The length depends on the phase of the stored position, so
 * the position is updated before it. The flags refreshing_ and notifying_ keep these updates from
 * calling each other endlessly.
 */
#include "DeviceParamsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "ChanView.h"
#include "Data/DeviceParams.h"
#include "DockPanel.h"
#include "DrawChart.h"
#include "EnhButtn.h"
#include "Main.h"
#include "Reposit/ModulationTables.h"
#include "Reposit/UnitFormat.h"
#include "Standard/StandParams.h"
#include "Units/NumberText.h"
#include "Units/Utils.h"
#include "korvex/Help.h"

namespace workbench {

namespace {

// The list index is stored as the mode number, so this order must agree with the mode tests in
// MaxSyncTime, ClockPeriodPs and UpdateSubModes.
constexpr const char* ModeItems[] = {"Стандартный",
                                     "DDS",
                                     "Качание частоты",
                                     "Амплитудная/Балансная модуляция",
                                     "Частотная модуляция",
                                     "Фазовая модуляция"};
// As with the modes, the index in these two lists is the number stored in the settings.
constexpr const char* RangeItems[] = {"±2 вольта", "±8 вольт"};
constexpr const char* FilterItems[] = {"50 МГц (синусоида)", "Выключен", "5 МГц", "500 кГц"};

// String resources of the sub-mode lists.
constexpr const char* BalancedText = "Балансная";       // 65212
constexpr const char* AmplitudeText = "Амплитудная";    // 65211
constexpr const char* FMRangeText = "Диапазон 0 -";     // 65210
constexpr const char* PMRangeText = "Диапазон ";        // 65209

constexpr int64_t PsPerNs = 1000;
// Times beyond this many picoseconds (a million seconds) are taken as this.
constexpr int64_t PsLimit = 1000000LL * 1000000000000LL;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Seconds to whole picoseconds, halves to even; NaN is 0.
int64_t ToPs(long double seconds) {
  const long double ps = seconds * 1e12L;
  // Tested before the clamp, which would let NaN through to the rounding.
  if (std::isnan(ps)) return 0;
  // The limit of 10^18 fits an int64_t, whose maximum is about 9.2 * 10^18, so the result cannot
  // overflow and leaves room for the sums made with it.
  return Units::RoundL(std::clamp<long double>(ps, -PsLimit, PsLimit));
}

// Picoseconds per unit of the time unit table (0 "пс" to 4 "с").
long double UnitPs(int unit) { return std::pow(1000.0L, unit); }

// Round(a / b), halves to even, for b > 0.
int64_t DivRound(int64_t a, int64_t b) {
  // A tie goes to the even neighbour: 50000 / 20000 = 2.5 gives 2, and 70000 / 20000 = 3.5 gives
  // 4.
  return Units::RoundL(static_cast<long double>(a) / static_cast<long double>(b));
}

// "0" for 0, else the mantissa and its unit.
QString TimeText(int64_t ps) {
  if (ps == 0) return QStringLiteral("0");
  const TUnitValue v = SplitTimeUnit(static_cast<double>(ps) * 1e-12);
  return Text(Units::FormatGeneral(v.Mantissa, 7, 7) + v.Unit);
}

void SetChecked(QAbstractButton* button, bool checked) {
  const QSignalBlocker blocker(button);
  button->setChecked(checked);
}

void SetIndex(QComboBox* combo, int index) {
  const QSignalBlocker blocker(combo);
  // A number beyond the list leaves the box without a selection instead of showing a wrong entry;
  // the change handlers skip that state by their test for a negative index.
  combo->setCurrentIndex(index < combo->count() ? index : -1);
}

QComboBox* DropDownList(const char* const* items, int count, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (int i = 0; i < count; ++i) combo->addItem(QString::fromUtf8(items[i]));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(8);
  return combo;
}

}  // namespace

// ---- TPositionUpDown

TPositionUpDown::TPositionUpDown(int min, int max, int position, QWidget* parent)
    : TEnhUpDown(parent), min_(min), max_(max), position_(std::clamp(position, min, max)) {
  // Just the sign of the count matters, so one step moves one position. At either end nothing
  // changes and OnClick stays silent; otherwise the new position is in place before OnClick runs,
  // because its handler reads it.
  OnStep = [this](TEnhUpDown*, int32_t count) {
    const int next = std::clamp(position_ + (count > 0 ? 1 : -1), min_, max_);
    if (next == position_) return;
    position_ = next;
    if (OnClick) RunGuarded(this, [this] { OnClick(this); });
  };
  setFixedSize(17, 23);
}

// Does not call OnClick, so ShowTime can choose a unit without starting a recalculation.
void TPositionUpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

// ---- TDeviceParamsDlg

// The handler the panel installs on the bound settings; its type tells whether the
// settings' handler is still the panel's.
struct TDeviceParamsDlg::TNotifyLink {
  // Compared in Unhook, so that one panel does not remove the handler of another.
  TDeviceParamsDlg* panel;
  void operator()(Units::TObject* sender) const { panel->DeviceParamsNotify(sender); }
};

TDeviceParamsDlg::TDeviceParamsDlg(QWidget* parent)
    : TMyBaseForm(QStringLiteral("DeviceParamsDlg"), parent) {
  setWindowTitle(QStringLiteral("Общие"));

  QVBoxLayout* column = CreatePanelPage(this, ScrollBox);
  QWidget* content = ScrollBox->widget();

  ModeGroup = new QGroupBox(QStringLiteral("Режим: "), content);
  ModeCombo = DropDownList(ModeItems, 6, ModeGroup);
  // The panel is made wide enough for the longest mode name.
  ModeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  (new QVBoxLayout(ModeGroup))->addWidget(ModeCombo);

  SubModeGroup = new QGroupBox(QStringLiteral("Модификация: "), content);
  SubModeGroup->hide();  // modes 3 to 5 only
  SubModeCombo = new QComboBox(SubModeGroup);
  SubModeCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  SubModeCombo->setMinimumContentsLength(8);
  (new QVBoxLayout(SubModeGroup))->addWidget(SubModeCombo);

  // A time entry: the spin edit, the unit up-down, the unit and the achieved value.
  auto timeRows = [](QGroupBox* group, TEnhSpinEdit* spin, TPositionUpDown* upDown, QLabel* units,
                     QLabel* caption, QLabel* real, QVBoxLayout* rows) {
    auto* entry = new QHBoxLayout;
    spin->setMinimumWidth(90);
    entry->addWidget(spin, 1);
    entry->addWidget(upDown);
    units->setMinimumWidth(QFontMetrics(group->font()).horizontalAdvance(QStringLiteral("мкс")) + 4);
    entry->addWidget(units);
    rows->addLayout(entry);
    auto* achieved = new QHBoxLayout;
    achieved->addWidget(caption);
    achieved->addWidget(real, 1);
    rows->addLayout(achieved);
  };

  SyncPosGroupBox = new QGroupBox(QStringLiteral("Положение импульса синхронизации: "), content);
  TimeSpinEdit = new TEnhSpinEdit(SyncPosGroupBox);
  // The limits apply to the number in the chosen unit, not to the time; ShowTime also uses them to
  // decide which units can hold a value.
  TimeSpinEdit->MinValue = -100000;
  TimeSpinEdit->MaxValue = 100000;
  TimeSpinEdit->SetIncrement(1);
  TimeSpinEdit->SetValue(5);
  TimeSpinEdit->ImmediateUpdate = true;
  // The position is an index into TimeUnits, from 0 for picoseconds to 4 for seconds. The length's
  // up-down starts at 1 and so offers no picoseconds.
  TimeMultiplierUpDown = new TPositionUpDown(0, 4, 0, SyncPosGroupBox);
  TimeUnitsLabel = new QLabel(QString::fromUtf8(TimeUnits[0]), SyncPosGroupBox);
  RealTimeCaption = new QLabel(QStringLiteral("Реальное положение"), SyncPosGroupBox);
  RealTimeLabel = new QLabel(QStringLiteral("0"), SyncPosGroupBox);
  auto* posRows = new QVBoxLayout(SyncPosGroupBox);
  timeRows(SyncPosGroupBox, TimeSpinEdit, TimeMultiplierUpDown, TimeUnitsLabel, RealTimeCaption,
           RealTimeLabel, posRows);

  SyncLengthGroupBox = new QGroupBox(QStringLiteral("Длина импульса синхронизации: "), content);
  UltraShortRadio = new QRadioButton(QStringLiteral("фиксированная короткая (20 нс)"), SyncLengthGroupBox);
  FixedRadio = new QRadioButton(QStringLiteral("фиксированная (100 нс)"), SyncLengthGroupBox);
  UserRadio = new QRadioButton(QStringLiteral("пользовательская"), SyncLengthGroupBox);
  UserRadio->setChecked(true);
  LengthSpinEdit = new TEnhSpinEdit(SyncLengthGroupBox);
  LengthSpinEdit->MinValue = 0;
  LengthSpinEdit->MaxValue = 10000;
  LengthSpinEdit->SetIncrement(1);
  LengthSpinEdit->SetValue(5);
  LenMultiplierUpDown = new TPositionUpDown(1, 4, 1, SyncLengthGroupBox);
  LengthUnitsLabel = new QLabel(QString::fromUtf8(TimeUnits[1]), SyncLengthGroupBox);
  RealLengthCaption = new QLabel(QStringLiteral("Реальная длина"), SyncLengthGroupBox);
  RealLengthLabel = new QLabel(QStringLiteral("0"), SyncLengthGroupBox);
  auto* lengthRows = new QVBoxLayout(SyncLengthGroupBox);
  for (QRadioButton* radio : {UltraShortRadio, FixedRadio, UserRadio}) lengthRows->addWidget(radio);
  timeRows(SyncLengthGroupBox, LengthSpinEdit, LenMultiplierUpDown, LengthUnitsLabel,
           RealLengthCaption, RealLengthLabel, lengthRows);

  OutGroupBox = new QGroupBox(QStringLiteral("Выход: "), content);
  VRangeComboBox = DropDownList(RangeItems, 2, OutGroupBox);
  FiltersComboBox = DropDownList(FilterItems, 4, OutGroupBox);
  AutorepeatCheckBox = new TCheckBox95(QStringLiteral("Автоповтор"), OutGroupBox);
  ExtClkCheckBox = new TCheckBox95(QStringLiteral("Внешний тактовый генератор"), OutGroupBox);
  ExtRunCheckBox = new TCheckBox95(QStringLiteral("Внешний запуск"), OutGroupBox);
  ExtRunFrontRadio = new QWidget(OutGroupBox);
  ExtRunRiseButton = new QRadioButton(QStringLiteral("По &фронту"), ExtRunFrontRadio);
  ExtRunFallButton = new QRadioButton(QStringLiteral("По &спаду"), ExtRunFrontRadio);
  ExtRunRiseButton->setChecked(true);
  auto* fronts = new QHBoxLayout(ExtRunFrontRadio);
  fronts->setContentsMargins(18, 0, 0, 0);
  fronts->addWidget(ExtRunRiseButton);
  fronts->addWidget(ExtRunFallButton);
  ExtPulseModulationCheck = new TCheckBox95(QStringLiteral("Внешняя импульсная модуляция"), OutGroupBox);
  auto* outRows = new QVBoxLayout(OutGroupBox);
  for (QWidget* w : std::initializer_list<QWidget*>{VRangeComboBox, FiltersComboBox, AutorepeatCheckBox,
                                                    ExtClkCheckBox, ExtRunCheckBox, ExtRunFrontRadio,
                                                    ExtPulseModulationCheck})
    outRows->addWidget(w);

  for (QWidget* group : {static_cast<QWidget*>(ModeGroup), static_cast<QWidget*>(SubModeGroup),
                         static_cast<QWidget*>(SyncPosGroupBox),
                         static_cast<QWidget*>(SyncLengthGroupBox), static_cast<QWidget*>(OutGroupBox)})
    column->addWidget(group);
  column->addStretch(1);

  // Object names as the components are called.
  const std::pair<QObject*, const char*> names[] = {
      {ModeGroup, "ModeGroup"}, {ModeCombo, "ModeCombo"}, {SubModeGroup, "SubModeGroup"},
      {SubModeCombo, "SubModeCombo"}, {SyncPosGroupBox, "SyncPosGroupBox"},
      {TimeSpinEdit, "TimeSpinEdit"}, {TimeMultiplierUpDown, "TimeMultiplierUpDown"},
      {TimeUnitsLabel, "TimeUnitsLabel"}, {RealTimeLabel, "RealTimeLabel"},
      {SyncLengthGroupBox, "SyncLengthGroupBox"}, {UltraShortRadio, "UltraShortRadio"},
      {FixedRadio, "FixedRadio"}, {UserRadio, "UserRadio"}, {LengthSpinEdit, "LengthSpinEdit"},
      {LenMultiplierUpDown, "LenMultiplierUpDown"}, {LengthUnitsLabel, "LengthUnitsLabel"},
      {RealLengthLabel, "RealLengthLabel"}, {OutGroupBox, "OutGroupBox"},
      {VRangeComboBox, "VRangeComboBox"}, {FiltersComboBox, "FiltersComboBox"},
      {AutorepeatCheckBox, "AutorepeatCheckBox"}, {ExtClkCheckBox, "ExtClkCheckBox"},
      {ExtRunCheckBox, "ExtRunCheckBox"}, {ExtRunFrontRadio, "ExtRunFrontRadio"},
      {ExtPulseModulationCheck, "ExtPulseModulationCheck"}};
  for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));

  // Handlers.
  connect(ModeCombo, &QComboBox::activated, this, [this] { ModeComboChange(); });
  // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
  // lists from the settings does not write them back.
  connect(SubModeCombo, &QComboBox::activated, this, [this] { SubModeComboChange(); });
  connect(VRangeComboBox, &QComboBox::activated, this, [this] { OutputListChange(true); });
  connect(FiltersComboBox, &QComboBox::activated, this, [this] { OutputListChange(false); });
  for (QCheckBox* box : {AutorepeatCheckBox, ExtClkCheckBox, ExtRunCheckBox, ExtPulseModulationCheck})
    connect(box, &QCheckBox::clicked, this, [this, box] { CheckBoxClick(box); });
  connect(ExtRunRiseButton, &QRadioButton::clicked, this, [this] { ExtRunFrontClick(0); });
  connect(ExtRunFallButton, &QRadioButton::clicked, this, [this] { ExtRunFrontClick(1); });
  for (int kind = 0; kind < 3; ++kind)
    connect(LengthRadio(kind), &QRadioButton::clicked, this, [this, kind] { LengthRadioClick(kind); });
  TimeSpinEdit->OnChange = [this](QObject*) {
    if (params_) UpdateSyncPosition();
  };
  LengthSpinEdit->OnChange = [this](QObject*) {
    if (params_) UpdateSyncLength();
  };
  TimeMultiplierUpDown->OnClick = [this](TPositionUpDown* u) { MultiplierClick(u, TimeUnitsLabel, true); };
  LenMultiplierUpDown->OnClick = [this](TPositionUpDown* u) { MultiplierClick(u, LengthUnitsLabel, false); };
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  help->setContext(Qt::WidgetWithChildrenShortcut);
  connect(help, &QShortcut::activated, this, [] { korvex::ShowHelpContext(DeviceParamsHelpContext); });

  // The main window's, when there is one.
  OnSetSampleFrequency = [](TDeviceParams& p) {
    // MainForm is looked up at each call, so the panel may be built before the main window exists.
    if (MainForm) MainForm->SetSampleFrequency(p);
  };
  OnModeChanged = [](TDeviceParams& p) {
    if (MainForm) MainForm->ModeChanged(p);
  };
  OnSubModeChanged = [](TDeviceParams& p) {
    if (MainForm) MainForm->SubModeChanged(p);
  };
  OnChartChanged = [] {
    if (TChannelView* view = MainForm ? MainForm->ActiveView() : nullptr) view->Chart->DataChanged();
  };

  resize(260, 560);
  FormCreate();
  // Ends the refreshing state once the controls exist. While it is set, ModeComboChange does
  // nothing and DeviceParamsNotify skips its recalculation.
  refreshing_ = false;
  SetIndex(FiltersComboBox, 1);
  SetDeviceParams(nullptr);
  FitScrollRange();
  UpdateControls();
}

TDeviceParamsDlg::~TDeviceParamsDlg() {
  TimeSpinEdit->OnChange = nullptr;  // a focus change while the controls go must not reach here
  LengthSpinEdit->OnChange = nullptr;
  // Settings that outlive the panel would otherwise keep a handler pointing to a destroyed object.
  Unhook();
}

QRadioButton* TDeviceParamsDlg::LengthRadio(int kind) const {
  QRadioButton* radios[3] = {UltraShortRadio, FixedRadio, UserRadio};
  return kind >= 0 && kind < 3 ? radios[kind] : nullptr;
}

// Gives the settings back the handler they had before binding, then forgets them.
void TDeviceParamsDlg::Unhook() {
  if (!params_) return;
  // target() gives null when the function holds another type. If someone has installed a handler
  // since, that one stays in place.
  const TNotifyLink* link = params_->OnChange().target<TNotifyLink>();
  if (link && link->panel == this) params_->SetOnChange(std::move(previousHandler_));
  previousHandler_ = nullptr;
  params_ = nullptr;
}

void TDeviceParamsDlg::SetDeviceParams(TDeviceParams* params) {
  // Hooking the same settings twice would save the panel's own handler as the previous one, and
  // DeviceParamsNotify would then call itself without end.
  if (params != params_) {
    Unhook();
    params_ = params;
    if (params_) {
      previousHandler_ = params_->OnChange();
      params_->SetOnChange(TNotifyLink{this});
    }
  }
  UpdateControls();
}

// Recalculates the sync values when the settings change from elsewhere, then passes the event to
// the handler that was there before. The recalculation writes settings itself; notifying_ keeps a
// notification caused by that from starting another round.
void TDeviceParamsDlg::DeviceParamsNotify(Units::TObject* sender) {
  if (!notifying_ && !refreshing_) {
    const bool was = std::exchange(notifying_, true);
    // The destructor puts the flag back even when an update throws; left set, it would switch off
    // later recalculations.
    struct Restore {
      bool& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{notifying_, was};
    UpdateSyncPosition();
    UpdateSyncLength();
    UpdateSyncControls();
  }
  // Called through a copy, because the handler may rebind the panel, and that clears
  // previousHandler_ while the call is still running.
  const Units::TNotifyEvent previous = previousHandler_;
  if (previous) previous(sender);
}

// Reapplies the part named by the mask to the channels whose applied settings are this very
// object. Channels running other settings are left alone, and without a device nothing happens.
void TDeviceParamsDlg::DeviceParamsChanged(uint16_t mask) {
  if (!params_ || !GeneratorDevice) return;
  for (int32_t i = 0; i < GeneratorDevice->GetChannelCount(); ++i) {
    TGeneratorChannel* channel = GeneratorDevice->GetChannel(i);
    if (channel && channel->GetAppliedParams() == params_) channel->ApplyParams(params_, mask);
  }
}

void TDeviceParamsDlg::UpdateControls() {
  // The former value is restored at the end, so a nested call does not end the refresh of the
  // outer one.
  const bool wasRefreshing = std::exchange(refreshing_, true);
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{refreshing_, wasRefreshing};

  const bool bound = params_ != nullptr;
  ScrollBox->widget()->setEnabled(bound);
  // Reaches nested controls too, including those that do not apply to the current length kind.
  // UpdateSyncControls switches these off again, so it has to come later.
  for (QWidget* control : ScrollBox->widget()->findChildren<QWidget*>()) control->setEnabled(bound);
  if (!bound) return;

  TDeviceParams& p = *params_;
  SetIndex(ModeCombo, p.Mode());
  UpdateSubModes();
  SetIndex(VRangeComboBox, p.Range());
  if (QRadioButton* radio = LengthRadio(p.LengthKind())) SetChecked(radio, true);

  // The stored time counts from the minimum sync time, which is added back for display.
  const int64_t position = ToPs(p.Time()) + MinSyncTimePs;
  // The length is stored as a count of clock periods after the phase. In mode 0 at a position of
  // 20 ns the phase is 15 ns, so a count of 3 gives 15 + 3 * 10 = 45 ns.
  const int64_t length = SyncPhasePs(position) + static_cast<int64_t>(p.Length()) * ClockPeriodPs();
  UpdateSyncControls();
  // The entries show the stored times; their handlers run once both are in place.
  ShowTime(position, TimeMultiplierUpDown, TimeSpinEdit, TimeUnitsLabel, shownPosition_);
  ShowTime(length, LenMultiplierUpDown, LengthSpinEdit, LengthUnitsLabel, shownLength_);
  // These write to the settings as well, but an untouched entry yields the exact picoseconds
  // recorded by ShowTime, not the number on display.
  UpdateSyncPosition();
  UpdateSyncLength();

  SetChecked(ExtRunCheckBox, p.ExtRun() != 0);
  SetChecked(p.ExtRunFront() ? ExtRunFallButton : ExtRunRiseButton, true);
  SetChecked(ExtClkCheckBox, p.ExtClock() != 0);
  SetChecked(AutorepeatCheckBox, p.Autorepeat() != 0);
  SetChecked(ExtPulseModulationCheck, p.ExtPulseModulation() != 0);
  SetIndex(FiltersComboBox, p.Filter());
}

// Picks the unit in which the time is a whole number within the entry's limits, trying the one
// that fits its magnitude, then smaller ones, then larger ones. If microseconds come first for
// 1500000 ps, 1.5 is not whole and the entry shows 1500 ns. When no unit fits, the first one stays
// with a rounded number.
void TDeviceParamsDlg::ShowTime(int64_t ps, TPositionUpDown* upDown, TEnhSpinEdit* spin,
                                QLabel* unitsLabel, TShownTime& shown) {
  const int byOrder =
      std::clamp(FindOrder(static_cast<double>(ps) * 1e-12, 1000) + 3, upDown->Min(), upDown->Max());
  auto exact = [&](int unit) {
    const long double m = static_cast<long double>(ps) / UnitPs(unit);
    return m == std::nearbyintl(m) && m >= spin->MinValue && m <= spin->MaxValue;
  };
  int unit = byOrder;
  if (!exact(unit)) {
    for (int u = byOrder - 1; u >= upDown->Min(); --u)
      if (exact(u)) {
        unit = u;
        break;
      }
    // Still the first choice, so no smaller unit was exact.
    if (unit == byOrder)
      for (int u = byOrder + 1; u <= upDown->Max(); ++u)
        if (exact(u)) {
          unit = u;
          break;
        }
  }
  upDown->SetPosition(unit);
  unitsLabel->setText(QString::fromUtf8(TimeUnits[unit]));
  // Detached while the number is set, so that showing a stored time does not count as an edit.
  const auto handler = std::exchange(spin->OnChange, nullptr);
  spin->SetValue(static_cast<double>(std::nearbyintl(static_cast<long double>(ps) / UnitPs(unit))));
  spin->OnChange = handler;
  // Keeps the exact time beside what the entry shows. The value goes through CheckValue because
  // EnteredPs compares it with one treated the same way.
  shown = {ps, unit, spin->CheckValue(spin->Value())};
}

// Returns the recorded time as long as neither unit nor number has changed, so rounding for
// display does not alter the settings. If 1234567 ps is shown as 1 µs it still reads as 1234567;
// once edited to 2 it becomes 2000000.
int64_t TDeviceParamsDlg::EnteredPs(const TEnhSpinEdit* spin, const TPositionUpDown* upDown,
                                    const TShownTime& shown) {
  const double value = spin->CheckValue(spin->Value());
  if (upDown->Position() == shown.unit && value == shown.value) return shown.ps;
  return Units::RoundL(value * UnitPs(upDown->Position()));
}

// The latest sync time the mode allows, in seconds. It is -1 without settings or for an unknown
// mode and can also be negative for very short signals, so callers apply their own lower bound
// afterwards.
double TDeviceParamsDlg::MaxSyncTime() const {
  if (!params_) return -1.0;
  const TDeviceParams& p = *params_;
  switch (p.Mode()) {
    case 0: {
      const double clock = GeneratorDevice ? GeneratorDevice->GetClockFrequency()
                                           : TDeviceParams::DefaultClockFrequency;
      // The count becomes a double before 1 is subtracted, so an empty signal gives a negative
      // time and not a huge unsigned one.
      const double samples = p.GetSamplePeriod() * (static_cast<double>(p.Samples().Count()) - 1);
      // Also limited to 65535 clock periods: at 1e8 Hz that is 655.35 µs.
      return std::min(samples, 65535.0 / clock);
    }
    case 1:
      return std::max(0.0, p.SweepPeriod() - 2e-8);
    case 2:
      return std::max(0.0, p.SweepPeriod() - 1e-8);
    case 3:
    case 4:
    case 5:
      // A frequency of zero or less gives 0 and avoids the division. At 1 MHz the period of 1 µs
      // less 20 ns leaves 980 ns.
      return p.BaseFrequency() > 0 ? 1.0 / p.BaseFrequency() - 2e-8 : 0.0;
    default:
      return -1.0;
  }
}

int64_t TDeviceParamsDlg::ClockPeriodPs() const {
  // 10 ns in mode 0, and 20 ns in the other modes or without settings.
  return (params_ && params_->Mode() == 0 ? 10 : 20) * PsPerNs;
}

// 15 ns less the position's offset within its clock period. At 37 ns that is 15 - 7 = 8 ns with
// the 10 ns clock, and 15 - 17 = -2 ns with the 20 ns clock.
int64_t TDeviceParamsDlg::SyncPhasePs(int64_t t) const { return 15 * PsPerNs - t % ClockPeriodPs(); }

int64_t TDeviceParamsDlg::SyncPositionPs() const {
  return EnteredPs(TimeSpinEdit, TimeMultiplierUpDown, shownPosition_);
}

int64_t TDeviceParamsDlg::SyncLengthPs() const {
  return EnteredPs(LengthSpinEdit, LenMultiplierUpDown, shownLength_);
}

void TDeviceParamsDlg::UpdateSyncPosition() {
  if (!params_) return;
  // Integer division drops the part beyond the last grid step.
  int64_t t = SyncPositionPs() / PositionGridPs * PositionGridPs;
  // The lower bound is applied last, so it wins when the mode's maximum lies below it; std::clamp
  // does not allow such bounds.
  t = std::max(std::min(t, ToPs(MaxSyncTime())), MinSyncTimePs);
  RealTimeLabel->setText(TimeText(t));
  // Counted from MinSyncTime; a stored time that is this one to the picosecond stays.
  const int64_t time = t - MinSyncTimePs;
  if (ToPs(params_->Time()) != time) params_->SetTime(static_cast<double>(time) * 1e-12);
  // One arrow step is 50 in picoseconds and 1 in the larger units.
  TimeSpinEdit->SetIncrement(TimeMultiplierUpDown->Position() == 0 ? 50 : 1);
  DeviceParamsChanged(ApplySync);
}

void TDeviceParamsDlg::UpdateSyncLength() {
  if (!params_) return;
  // The two fixed kinds just show their length and leave the stored count alone, so it is still
  // there when the user kind is chosen again.
  switch (params_->LengthKind()) {
    case 0:
      RealLengthLabel->setText(QStringLiteral("20нс"));
      break;
    case 1:
      RealLengthLabel->setText(QStringLiteral("100нс"));
      break;
    case 2: {
      const int64_t p = ClockPeriodPs();
      // The phase of the stored position, which the board uses.
      const int64_t phase = SyncPhasePs(ToPs(params_->Time()) + MinSyncTimePs);
      // Whole clock periods after the phase, from 0 up to the largest count. In mode 0 with a
      // phase of 15 ns, an entry of 47 ns gives 3.2, rounded to 3, and a real length of 45 ns; an
      // entry of 5 ns gives 0 and a length of 15 ns.
      const int64_t n = std::min(DivRound(std::max<int64_t>(0, SyncLengthPs() - phase), p), MaxLengthCount);
      int64_t length = std::min(phase + n * p, ToPs(MaxSyncTime()));
      length = std::max(length, phase);
      RealLengthLabel->setText(TimeText(length));
      // Counted again from the final length, because the mode's maximum may have shortened it.
      const int64_t count = std::clamp<int64_t>(DivRound(length - phase, p), 0, MaxLengthCount);
      params_->SetLength(static_cast<uint16_t>(count));
      LengthSpinEdit->SetIncrement(LenMultiplierUpDown->Position() == 1 ? 10 : 1);
      break;
    }
    default:
      break;
  }
  UpdateSyncControls();
  DeviceParamsChanged(ApplySync);
}

void TDeviceParamsDlg::UpdateSyncControls() {
  const bool user = params_ && params_->LengthKind() == 2;
  LengthSpinEdit->setEnabled(user);
  LenMultiplierUpDown->setEnabled(user);
  // The 100 ns pulse is offered when the mode leaves at least that much time.
  const bool fixed = MaxSyncTime() >= 1e-7;
  FixedRadio->setEnabled(fixed && params_);
  // A fixed pulse that no longer fits is replaced by the short one. LengthRadioClick stores the
  // kind and comes back here through UpdateSyncLength; the recursion stops because FixedRadio is
  // no longer checked.
  if (!fixed && FixedRadio->isChecked()) {
    SetChecked(UltraShortRadio, true);
    LengthRadioClick(0);
  }
}

// Rebuilds the list for the current mode, so it must run after each change of mode. The position
// of an entry is the sub-mode number: in mode 3, 0 is balanced and 1 is amplitude, and in modes 4
// and 5 it is the row of the table.
void TDeviceParamsDlg::UpdateSubModes() {
  if (!params_) return;
  const uint8_t mode = params_->Mode();
  const bool visible = mode >= 3 && mode <= 5;
  SubModeGroup->setVisible(visible);
  const QSignalBlocker blocker(SubModeCombo);
  SubModeCombo->clear();
  if (!visible) return;
  if (mode == 3) {
    SubModeCombo->addItem(QString::fromUtf8(BalancedText));
    SubModeCombo->addItem(QString::fromUtf8(AmplitudeText));
  } else if (mode == 4) {
    for (const double deviation : FMDeviationTable)
      SubModeCombo->addItem(QString::fromUtf8(FMRangeText) + QStringLiteral(" ") +
                            Text(FormatFrequencyValue(deviation)));
  } else {
    // The table holds the full span, and the entry shows half of it to each side: a row of 180
    // reads as ±90.
    for (const double range : PMRangeTable)
      SubModeCombo->addItem(QString::fromUtf8(PMRangeText) + QStringLiteral("±") +
                            Text(FormatWithPrefix(range / 2, 1, DegreesUnits)));
  }
  // Needs the new entries in place, as SetIndex checks the number against the list's length.
  SetIndex(SubModeCombo, params_->SubMode());
}

// The namespace is spelled out because this member hides the free function of the same name.
void TDeviceParamsDlg::FitScrollRange() { workbench::FitScrollRange(ScrollBox); }

void TDeviceParamsDlg::showEvent(QShowEvent* event) {
  TMyBaseForm::showEvent(event);
  FitScrollRange();
}

void TDeviceParamsDlg::keyPressEvent(QKeyEvent* event) {
  // As a window of its own the panel uses the form's key handling. Inside another window it is
  // bypassed, and QWidget leaves the key unaccepted so that it goes on to the parent.
  if (isWindow())
    TMyBaseForm::keyPressEvent(event);
  else
    QWidget::keyPressEvent(event);
}

// The common path of the user's actions: does nothing without settings and runs the action under
// RunGuarded, which gets the panel as its owner.
void TDeviceParamsDlg::Handle(const std::function<void(TDeviceParams&)>& action) {
  if (!params_) return;
  RunGuarded(this, [&] {
    if (params_) action(*params_);
  });
}

void TDeviceParamsDlg::ModeComboChange() {
  if (refreshing_) return;
  Handle([this](TDeviceParams& p) {
    const int index = ModeCombo->currentIndex();
    if (index < 0) return;
    // Runs before the mode is stored, so the hook still sees the settings in their former mode.
    if (OnSetSampleFrequency) OnSetSampleFrequency(p);
    p.SetMode(static_cast<uint8_t>(index));
    UpdateSubModes();
    // The sub-mode group may just have appeared or gone, which changes the height to scroll.
    FitScrollRange();
    if (OnModeChanged) OnModeChanged(p);
  });
}

void TDeviceParamsDlg::SubModeComboChange() {
  Handle([this](TDeviceParams& p) {
    const int index = SubModeCombo->currentIndex();
    if (index < 0) return;
    p.SetSubMode(static_cast<uint8_t>(index));
    if (OnSubModeChanged) OnSubModeChanged(p);
  });
}

void TDeviceParamsDlg::OutputListChange(bool range) {
  Handle([this, range](TDeviceParams& p) {
    QComboBox* list = range ? VRangeComboBox : FiltersComboBox;
    const int index = list->currentIndex();
    if (index < 0) return;
    if (range)
      p.SetRange(static_cast<uint8_t>(index));
    else
      p.SetFilter(static_cast<uint8_t>(index));
    if (OnChartChanged) OnChartChanged();
    // A new range or filter is applied in two passes, the settings first and then the signal.
    DeviceParamsChanged(ApplySettings);
    DeviceParamsChanged(ApplySignal);
  });
}

// The last branch stands for ExtPulseModulationCheck, so a further box connected here would need a
// test of its own before it.
void TDeviceParamsDlg::CheckBoxClick(QCheckBox* box) {
  Handle([this, box](TDeviceParams& p) {
    const uint8_t on = box->isChecked() ? 1 : 0;
    if (box == AutorepeatCheckBox)
      p.SetAutorepeat(on);
    else if (box == ExtClkCheckBox)
      p.SetExtClock(on);
    else if (box == ExtRunCheckBox)
      p.SetExtRun(on);
    else
      p.SetExtPulseModulation(on);
    DeviceParamsChanged(ApplySettings);
  });
}

void TDeviceParamsDlg::ExtRunFrontClick(int index) {
  Handle([this, index](TDeviceParams& p) {
    // 0 selects the rising edge and 1 the falling one, as UpdateControls reads them back.
    p.SetExtRunFront(index != 0 ? 1 : 0);
    DeviceParamsChanged(ApplySettings);
  });
}

void TDeviceParamsDlg::LengthRadioClick(int kind) {
  Handle([this, kind](TDeviceParams& p) {
    // Stored first, because UpdateSyncLength chooses its branch by the stored kind.
    p.SetLengthKind(static_cast<uint8_t>(kind));
    UpdateSyncLength();
  });
}

// The number stays and takes on the new unit: 5 ns, or 5000 ps, becomes 5 µs, or 5000000 ps. The
// changed unit also makes EnteredPs drop the recorded time and compute it from the entry.
void TDeviceParamsDlg::MultiplierClick(TPositionUpDown* upDown, QLabel* unitsLabel, bool position) {
  unitsLabel->setText(QString::fromUtf8(TimeUnits[upDown->Position()]));
  Handle([this, position](TDeviceParams&) {
    if (position)
      UpdateSyncPosition();
    else
      UpdateSyncLength();
  });
}

}  // namespace workbench
