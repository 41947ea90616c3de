/*
 * Shows the properties of a signal document in a modal dialog and lets the user edit its notes.
 * The constructor builds the controls once; each Execute fills the memo from the notes, has
 * ShowProperties fill the labels, runs the dialog and then compares the memo with the notes. Only
 * the notes can be changed here, and the document is marked modified only if they really differ.
 * The labels hold text from the last call, so they must be filled or cleared before every showing.
 */
#include "SignalPropertiesDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Data/GeneratorData.h"
#include "FreeForm/FFParams.h"
#include "Reposit/UnitFormat.h"
#include "TextEdits.h"
#include "korvex/Help.h"

namespace workbench {

namespace {

// The text can be selected with the mouse, so a value can be copied out. The parent owns the
// label.
QLabel* ValueLabel(QWidget* parent, bool bold) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setMinimumWidth(120);
  if (bold) {
    // font() gives the label's font read-only, so a copy is changed and set back.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// Reads the bytes as UTF-8, which the document's strings must therefore be.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The memo's lines as the notes keep them: no line for a final line end.
Units::TStrings MemoLines(const QPlainTextEdit& memo) {
  return TViewableData::TextToNotes(memo.toPlainText().toStdString());
}

}  // namespace

TSignalPropertiesDlg::TSignalPropertiesDlg(QWidget* parent)
    : TMyBaseForm(QStringLiteral("SignalPropertiesDlg"), parent) {
  setWindowTitle(QStringLiteral("Свойства сигнала"));
  // The full set of flags replaces the defaults, so the title bar has just the listed parts.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  PropertiesGroup = new QGroupBox(QStringLiteral("Весь Сигнал :"), this);
  SignalTypeLabel = ValueLabel(PropertiesGroup, true);
  FrequencyLabel = ValueLabel(PropertiesGroup, false);
  TimeBaseLabel = ValueLabel(PropertiesGroup, true);
  auto* whole = new QFormLayout(PropertiesGroup);
  whole->addRow(QStringLiteral("Тип:"), SignalTypeLabel);
  whole->addRow(QStringLiteral("Частота:"), FrequencyLabel);
  whole->addRow(QStringLiteral("Дискрет: "), TimeBaseLabel);

  SelectedGroupBox = new QGroupBox(QStringLiteral("Выделенный сегмент : "), this);
  CSignalTypeLabel = ValueLabel(SelectedGroupBox, true);
  CFrequencyLabel = ValueLabel(SelectedGroupBox, false);
  StartTimeLabel = ValueLabel(SelectedGroupBox, false);
  LengthLabel = ValueLabel(SelectedGroupBox, false);
  auto* selected = new QFormLayout(SelectedGroupBox);
  selected->addRow(QStringLiteral("Тип: "), CSignalTypeLabel);
  selected->addRow(QStringLiteral("Частота: "), CFrequencyLabel);
  selected->addRow(QStringLiteral("Начальное время: "), StartTimeLabel);
  selected->addRow(QStringLiteral("Длина: "), LengthLabel);

  NotesGroupBox = new QGroupBox(QStringLiteral("Комментарии: "), this);
  NotesMemo = new TMemo(NotesGroupBox);
  // Tab moves on to the buttons instead of putting a tab character into the notes.
  NotesMemo->setTabChangesFocus(true);
  NotesMemo->setFixedHeight(90);
  auto* notes = new QVBoxLayout(NotesGroupBox);
  notes->addWidget(NotesMemo);

  ButtonsPanel = new QWidget(this);
  HelpButton = new QPushButton(QStringLiteral("&Помощь"), ButtonsPanel);
  OkButton = new QPushButton(QStringLiteral("&Ok"), ButtonsPanel);
  OkButton->setDefault(true);
  // Closing the window by its title bar has the same effect on the notes, as Execute does not look
  // at the dialog's result.
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpButton, &QPushButton::clicked, this, [] { korvex::ShowHelpContext(SignalPropertiesHelpContext); });
  auto* buttons = new QHBoxLayout(ButtonsPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  buttons->addWidget(HelpButton);
  buttons->addWidget(OkButton);

  auto* column = new QVBoxLayout(this);
  column->addWidget(PropertiesGroup);
  column->addWidget(SelectedGroupBox);
  column->addWidget(NotesGroupBox);
  column->addWidget(ButtonsPanel);
  // A fixed border that fits the groups shown.
  column->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(300);
  // Called last, when all controls and layouts exist.
  FormCreate();
}

void TSignalPropertiesDlg::ShowProperties(TGeneratorData& document) {
  TSignalParams* params = document.GetParams();
  // The segment group appears for a free-form set only. The cast of a null pointer is null, so it
  // is hidden for a document without parameters too.
  SelectedGroupBox->setVisible(dynamic_cast<TFreeFormParams*>(params) != nullptr);
  // The sample period comes from the device parameters and is shown even when the document has no
  // parameter set.
  TimeBaseLabel->setText(Text(FormatTimeValue(document.GetDeviceParams().GetSamplePeriod())));
  if (!params) {
    // Without this the values of the document shown before would remain.
    for (QLabel* label : {SignalTypeLabel, FrequencyLabel, CSignalTypeLabel, CFrequencyLabel, StartTimeLabel, LengthLabel})
      label->clear();
    return;
  }
  SignalTypeLabel->setText(Text(params->GetName()));
  FrequencyLabel->setText(Text(FormatFrequencyValue(params->Frequency())));
  // The segment labels are filled for every kind of set, even while their group is hidden.
  TSignalParams* active = document.GetActiveParams();
  CSignalTypeLabel->setText(Text(active->GetName()));
  CFrequencyLabel->setText(Text(FormatFrequencyValue(active->Frequency())));
  StartTimeLabel->setText(Text(FormatTimeValue(active->GetStartTime())));
  LengthLabel->setText(Text(FormatTimeValue(active->GetLength())));
}

void TSignalPropertiesDlg::Execute(TGeneratorData& document) {
  QStringList lines;
  for (const std::string& line : document.Notes()) lines << Text(line);
  // Setting the text also clears the memo's modified flag, so after exec the flag tells whether
  // the user has edited anything.
  NotesMemo->setPlainText(lines.join(QLatin1Char('\n')));
  ShowProperties(document);
  exec();
  // An untouched memo leaves the notes as they were, also a final empty line.
  if (!NotesMemo->document()->isModified()) return;
  Units::TStrings edited = MemoLines(*NotesMemo);
  // An edit that was typed and taken back sets the memo's flag but gives equal lines, and the
  // document then stays unmodified.
  if (edited != document.Notes()) {
    document.Notes() = std::move(edited);
    document.SetModified(true);
  }
}

}  // namespace workbench
