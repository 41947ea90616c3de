/*
 * Edits one sweep block in place through number edits, a check box and a percentage view. SetSweep
 * carries the block into the controls, and the commit methods carry an edit back, clamping it to
 * limits that depend on ClockRate and so on the mode. Enter or a lost focus reaches EditDone
 * through the event filter, which commits and then passes the block to OnSweepParamsChanged. When
 * both change, SetMode goes before SetSweep, since the real frequency is worked out from the
 * mode's clock. The block is not owned and must stay alive until SetSweep gets another one or
 * nullptr.
 */
#include "SweepDialog.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Application.h"
#include "ControlEvents.h"
#include "DockPanel.h"
#include "EnhButtn.h"
#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "Main.h"
#include "Reposit/Fields.h"
#include "Reposit/SweepParams.h"
#include "Reposit/UnitFormat.h"
#include "TextEdits.h"
#include "Units/NumberText.h"
#include "korvex/MessageBox.h"

namespace workbench {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The edits' number form: general, 8 significant digits.
QString EditText(double value) { return Text(Units::FormatGeneral(value, 8, 4)); }

QLineEdit* NumberEdit(QWidget* parent) {
  auto* edit = new TLineEdit(QStringLiteral("0"), parent);
  edit->setMinimumWidth(90);
  return edit;
}

// An edit with its unit on one row.
QHBoxLayout* EditRow(QLineEdit* edit, const char* unit, QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(new QLabel(QString::fromUtf8(unit), parent));
  return row;
}

}  // namespace

TSweepDialog::TSweepDialog(QWidget* parent)
    : TTemplateForm(QStringLiteral("SweepDialog"), parent), unbalancing_(std::make_unique<TDoubleField>()) {
  setWindowTitle(QStringLiteral("Частота"));
  // CreatePanelPage sets ScrollBox, so the page can be taken from it only afterwards.
  QVBoxLayout* column = CreatePanelPage(this, ScrollBox);
  QWidget* page = ScrollBox->widget();

  BaseGroupBox = new QGroupBox(QStringLiteral("Опорная частота: "), page);
  BaseFrequencyEdit = NumberEdit(BaseGroupBox);
  RealFrequencyLabel = new QLabel(QStringLiteral("0 Гц"), BaseGroupBox);
  auto* baseRows = new QVBoxLayout(BaseGroupBox);
  baseRows->addLayout(EditRow(BaseFrequencyEdit, "кГц", BaseGroupBox));
  auto* real = new QHBoxLayout;
  real->addWidget(new QLabel(QStringLiteral("Реальная частота: "), BaseGroupBox));
  real->addWidget(RealFrequencyLabel, 1);
  baseRows->addLayout(real);

  ShiftGroupBox = new QGroupBox(QStringLiteral("Полоса качания: "), page);
  ShiftEdit = NumberEdit(ShiftGroupBox);
  (new QVBoxLayout(ShiftGroupBox))->addLayout(EditRow(ShiftEdit, "кГц", ShiftGroupBox));

  AutoGroupBox = new QGroupBox(QStringLiteral("Качание: "), page);
  AutoCheckBox = new TCheckBox95(QStringLiteral("Автоматическое"), AutoGroupBox);
  (new QVBoxLayout(AutoGroupBox))->addWidget(AutoCheckBox);

  TimeGroupBox = new QGroupBox(QStringLiteral("Период: "), page);
  TimeEdit = NumberEdit(TimeGroupBox);
  // Stays off until SetMode finds mode 2 with the automatic sweep checked.
  TimeEdit->setEnabled(false);
  UnbalancingFieldView = new TFieldView(TimeGroupBox);
  UnbalancingFieldView->setMinimumHeight(UnbalancingFieldView->sizeHint().height());
  UnbalancingPanel = new QLabel(TimeGroupBox);
  UnbalancingPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  UnbalancingPanel->setMinimumHeight(QFontMetrics(font()).height() + 6);
  auto* timeRows = new QVBoxLayout(TimeGroupBox);
  timeRows->addLayout(EditRow(TimeEdit, "с", TimeGroupBox));
  timeRows->addWidget(UnbalancingFieldView);
  timeRows->addWidget(UnbalancingPanel);

  for (QGroupBox* group : {BaseGroupBox, ShiftGroupBox, AutoGroupBox, TimeGroupBox}) column->addWidget(group);
  column->addStretch(1);

  const std::pair<QObject*, const char*> names[] = {
      {BaseFrequencyEdit, "BaseFrequencyEdit"}, {RealFrequencyLabel, "RealFrequencyLabel"},
      {ShiftGroupBox, "ShiftGroupBox"},         {ShiftEdit, "ShiftEdit"},
      {AutoCheckBox, "AutoCheckBox"},           {TimeGroupBox, "TimeGroupBox"},
      {TimeEdit, "TimeEdit"},                   {UnbalancingFieldView, "UnbalancingFieldView"},
      {UnbalancingPanel, "UnbalancingPanel"}};
  for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));

  for (QLineEdit* edit : {BaseFrequencyEdit, ShiftEdit, TimeEdit}) edit->installEventFilter(this);
  // clicked comes from the user only, so the setChecked in SetSweep does not run
  // AutoCheckBoxClick.
  connect(AutoCheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { AutoCheckBoxClick(); }); });

  // MainForm is tested at each call, not here, so the panel can be built before the main window.
  OnSweepParamsChanged = [](TSweepParams& s) {
    if (MainForm) MainForm->SweepParamsChanged(s);
  };

  // The size comes before FormCreate, which centres the form by its current width and height.
  resize(240, 380);
  mode_ = 1;
  FormCreate();
  frequencyDivisor_ = 1000.0;
  timeDivisor_ = 1.0;
  SetSweep(nullptr);
  TDoubleField& field = *unbalancing_;
  // The field holds per cent while the block holds a fraction: 0.25 in the block is 25 here.
  field.SetValueAt(TBaseField::MaxIndex, 100.0);
  field.SetValueAt(TBaseField::MinIndex, 0.0);
  field.SetValueAt(TBaseField::IncrementIndex, 0.01);
  field.SetName(UnbalancingName);
  field.SetUnits("%");
  UnbalancingFieldView->SetField(&field);
  UnbalancingFieldView->OnChange = [this](QObject*) { Guarded([this] { UnbalancingChange(); }); };
}

// The child widgets are deleted by the QWidget destructor, after unbalancing_ is already gone, so
// the view has to drop the field and the callback here.
TSweepDialog::~TSweepDialog() {
  for (QLineEdit* edit : {BaseFrequencyEdit, ShiftEdit, TimeEdit}) edit->removeEventFilter(this);
  UnbalancingFieldView->OnChange = nullptr;
  UnbalancingFieldView->SetField(nullptr);
}

void TSweepDialog::Guarded(const std::function<void()>& action) { RunGuarded(this, action); }

// With nullptr the controls keep their last values and enabled states; only the binding goes, and
// the commits then return false.
void TSweepDialog::SetSweep(TSweepParams* sweep) {
  sweep_ = sweep;
  if (!sweep_) return;
  // While the flag is set UnbalancingChange does nothing, so filling the view cannot write back
  // into the block. The former value is restored instead of false, which keeps nested calls right.
  const bool was = std::exchange(settingSweep_, true);
  BaseFrequencyEdit->setText(EditText(sweep_->BaseFrequency() / frequencyDivisor_));
  ShiftEdit->setText(EditText(sweep_->SweepBand() / frequencyDivisor_));
  TimeEdit->setText(EditText(sweep_->SweepPeriod() / timeDivisor_));
  unbalancing_->SetValue(Units::TVariant(sweep_->Unbalancing() * 100));
  ShowUnbalancing();
  AutoCheckBox->setChecked(sweep_->AutoSweep() != 0);
  settingSweep_ = was;
  // The enabled states follow the block's automatic sweep.
  SetMode(mode_);
  ShowRealFrequency();
}

// Mode 0 disables all the edits, mode 1 leaves only the base frequency, and mode 2 adds the band
// and either the period (automatic) or the unbalancing (manual). The numbers are not clamped again
// here, although ClockRate changes with the mode; that waits for the next commit.
void TSweepDialog::SetMode(int mode) {
  mode_ = mode;
  BaseFrequencyEdit->setEnabled(mode != 0);
  ShiftEdit->setEnabled(mode == 2);
  TimeEdit->setEnabled(ShiftEdit->isEnabled() && AutoCheckBox->isChecked());
  UnbalancingFieldView->setEnabled(ShiftEdit->isEnabled() && !AutoCheckBox->isChecked());
}

void TSweepDialog::ShowUnbalancing() {
  const double value = unbalancing_->Value();
  UnbalancingFieldView->SpinEdit()->SetValue(value);
  UnbalancingFieldView->ValueToPosition(value);
}

// Band / clock², in seconds: a band of 1 MHz at 50 MHz gives 1e6 / 2.5e15 = 4e-10 s. Without a
// block it is 0.
double TSweepDialog::MinPeriod() const {
  const double band = sweep_ ? sweep_->SweepBand() : 0.0;
  return std::max(0.0, band / ClockRate() / ClockRate());
}

double TSweepDialog::MaxPeriod() const {
  const long double band = sweep_ ? sweep_->SweepBand() : 0.0;
  const long double clock = ClockRate();
  // The bound grows with the band: at 50 MHz it is about 7379 s per Hz of band, so 0.01 Hz allows
  // about 73.8 s, while 1 Hz is already cut to MaxSweepPeriod.
  const long double longest = PeriodSteps * (band * (PeriodSteps / clock)) / clock;
  // A zero band would give a longest period of 0 and force every period to 0, so it gets the full
  // limit instead.
  if (longest == 0) return MaxSweepPeriod;
  return static_cast<double>(std::min<long double>(MaxSweepPeriod, longest));
}

bool TSweepDialog::CheckRange(QLineEdit* edit, double min, double max, double& value) {
  double v = 0;
  if (!Units::TryStrToFloat(edit->text().toStdString(), v)) {
    korvex::ShowMessageBox(Units::Format(RangeMessageText, {min, max}), ApplicationTitle(),
                           korvex::MbButtons::Ok, korvex::MbIcon::Error);
    edit->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // The lower bound is applied last and wins when max < min. CommitShift can pass a negative max
  // if the base frequency is above half the clock; the result is then 0.
  if (v > max) v = max;
  if (v < min) v = min;
  edit->setText(EditText(v));
  value = v;
  return true;
}

// The limit is half the clock: 50000 kHz below mode 2, 25000 kHz from mode 2 on.
bool TSweepDialog::CommitBaseFrequency() {
  if (!sweep_) return false;
  double value = 0;
  if (!CheckRange(BaseFrequencyEdit, 0, ClockRate() / 2 / frequencyDivisor_, value)) return false;
  sweep_->SetBaseFrequency(value * frequencyDivisor_);
  ShowRealFrequency();
  return true;
}

// A new band moves the period's limits, so the stored period is clamped again and the whole block
// is shown anew. That also resets the unbalancing view to the block's value.
bool TSweepDialog::CommitShift() {
  if (!sweep_) return false;
  double value = 0;
  // Tested beforehand so that CheckRange, which would show its message and take the focus back,
  // never sees a text that is no number.
  if (!Units::TryStrToFloat(ShiftEdit->text().toStdString(), value)) return false;
  const double half = ClockRate() / 2;
  // Base plus band must stay within half the clock: at 50 MHz with a base of 10 MHz the band may
  // reach 15 MHz, shown as 15000.
  if (!CheckRange(ShiftEdit, 0, std::min(half - sweep_->BaseFrequency(), half) / frequencyDivisor_, value))
    return false;
  sweep_->SetSweepBand(value * frequencyDivisor_);
  double period = std::min(sweep_->SweepPeriod(), MaxPeriod());
  period = std::max(period, MinPeriod());
  sweep_->SetSweepPeriod(period);
  SetSweep(sweep_);
  return true;
}

bool TSweepDialog::CommitPeriod() {
  if (!sweep_) return false;
  double value = 0;
  if (!CheckRange(TimeEdit, std::max(0.0, MinPeriod()), std::min(MaxSweepPeriod, MaxPeriod()), value))
    return false;
  sweep_->SetSweepPeriod(value * timeDivisor_);
  return true;
}

void TSweepDialog::ShowRealFrequency() {
  if (!sweep_) return;
  const long double quarter = static_cast<long double>(ClockRate()) / 4;
  // The base frequency as a whole number of synthesiser steps. With the 100 MHz clock a step is
  // about 0.0233 Hz, so 1000 Hz gives n = 42950 and a real frequency of about 1000.0076 Hz.
  const long double n = std::nearbyintl(sweep_->BaseFrequency() * PhaseSteps / quarter);
  const long double real = n * quarter / PhaseSteps;
  RealFrequencyLabel->setText(Text(Units::FormatFixed(real / 1000, 11, 6)) + QStringLiteral(" кГц"));
}

// Commits the base frequency and the band first, since the detuning is a share of the band; if
// either is refused, the unbalancing and the panel's text stay as they were.
void TSweepDialog::ShowDetuning() {
  if (!sweep_) return;
  // The view's entry, before the commits show the block again.
  const double entered = unbalancing_->Value();
  if (CommitBaseFrequency() && CommitShift()) {
    if (!AutoCheckBox->isChecked()) {
      sweep_->SetUnbalancing(std::clamp(entered / 100, 0.0, 1.0));
      unbalancing_->SetValue(Units::TVariant(sweep_->Unbalancing() * 100));
      ShowUnbalancing();
      const long double clock = ClockRate();
      // Rounded to a multiple of 1 / clock Hz. A band of 1 MHz with an unbalancing of 0.25 gives
      // 250 kHz.
      const long double detuning =
          std::nearbyintl(static_cast<long double>(sweep_->SweepBand()) * sweep_->Unbalancing() * clock) / clock;
      UnbalancingPanel->setText(QString::fromUtf8(UnbalancingName) + QStringLiteral(": ") +
                                Text(FormatFrequencyValue(static_cast<double>(detuning))));
    } else {
      UnbalancingPanel->setText(QString());
    }
  }
  UnbalancingFieldView->setEnabled(!AutoCheckBox->isChecked());
}

void TSweepDialog::SweepParamsChanged() {
  if (sweep_ && OnSweepParamsChanged) OnSweepParamsChanged(*sweep_);
}

void TSweepDialog::EditDone(QLineEdit* edit) {
  Guarded([this, edit] {
    if (edit == BaseFrequencyEdit) {
      if (CommitBaseFrequency()) SweepParamsChanged();
    } else if (edit == ShiftEdit) {
      if (CommitShift()) {
        // In a manual sweep the detuning depends on the band just taken. This commits both edits
        // again, harmlessly, as their texts are already within bounds.
        if (sweep_->AutoSweep() == 0) ShowDetuning();
        SweepParamsChanged();
      }
    } else if (CommitPeriod()) {
      SweepParamsChanged();
    }
  });
}

// Outside mode 2 a click leaves the block alone.
void TSweepDialog::AutoCheckBoxClick() {
  if (!sweep_ || mode_ != 2) return;
  const bool automatic = AutoCheckBox->isChecked();
  TimeEdit->setEnabled(automatic);
  // Has to be stored before ShowDetuning: its CommitShift calls SetSweep, which sets the check box
  // from the block and would otherwise undo the click.
  sweep_->SetAutoSweep(automatic ? 0xFF : 0);  // -1 as a byte
  ShowDetuning();
  SweepParamsChanged();
}

void TSweepDialog::UnbalancingChange() {
  if (!sweep_ || settingSweep_) return;
  ShowDetuning();
  SweepParamsChanged();
}

// The qualifier picks the free function; the bare name would find this member.
void TSweepDialog::FitScrollRange() { workbench::FitScrollRange(ScrollBox); }

void TSweepDialog::showEvent(QShowEvent* event) {
  TTemplateForm::showEvent(event);
  FitScrollRange();
}

// QDialog would act on Escape and Enter; QWidget's handler ignores them, so they pass on to the
// parent.
void TSweepDialog::keyPressEvent(QKeyEvent* event) {
  if (isWindow())
    TTemplateForm::keyPressEvent(event);
  else
    QWidget::keyPressEvent(event);
}

bool TSweepDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && (edit == BaseFrequencyEdit || edit == ShiftEdit || edit == TimeEdit)) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is consumed, so it does not travel on to the dialog. A lost focus is passed on
        // below, because the edit needs that event itself.
        EditDone(edit);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // A popup or another window takes the focus only for a while: the edit is not left.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) EditDone(edit);
    }
  }
  return TTemplateForm::eventFilter(watched, event);
}

}  // namespace workbench
