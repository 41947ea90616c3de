/*
 * Builds the main window with its actions, menus, tool bars and status panels, and ties them to
 * two channel windows in an MDI area. The constructor makes the actions first, since tool bars and
 * menus place existing ones, and then loads the stored settings; the channel windows follow at the
 * first show, in FormShow. Activating a channel window leads to ChannelChanged, which points the
 * docked generator, sweep and device panels at that window's document. The tool bars, their
 * bounds, their visibility flags and their view actions are parallel arrays that share one index.
 * Handlers run through Guarded, so that an error stays within the command or settings step that
 * raised it.
 */
#include "Main.h"

#include <QTimer>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "ADCTestDlg.h"
#include "AFGDevice.h"
#include "AboutBox.h"
#include "AboutIntf.h"
#include "Application.h"
#include "ChanView.h"
#include "ClibrationResDlg.h"
#include "Converters/FileConverters.h"
#include "DeviceParamsDlg.h"
#include "DrawChart.h"
#include "FileDialog.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "Images.h"
#include "MagicDialog.h"
#include "MyIniFile.h"
#include "Preferences.h"
#include "PreferencesDlg.h"
#include "Reposit/GeneratorsDB.h"
#include "Reposit/UnitFormat.h"
#include "SignalPropertiesDlg.h"
#include "SweepDialog.h"
#include "VoltageViewDlg.h"
#include "Units/NumberText.h"
#include "korvex/Help.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"

namespace workbench {
namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Short hint before "|" as the tool tip, the long one after it in the status bar.
void SetHint(QAction* action, const char* hint) {
  const QString text = Text(hint);
  const qsizetype bar = text.indexOf(QLatin1Char('|'));
  // Text without a bar serves as both tips. "Открыть|Открыть сохранённый файл" gives the tool tip
  // "Открыть" and the status text "Открыть сохранённый файл".
  action->setToolTip(bar < 0 ? text : text.left(bar));
  action->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

// Design bounds of the tool bars in the tool bar area: top, left, width, height.
constexpr std::array<TBounds, 4> DesignToolBarBounds = {{
    {47, 2, 246, 22},   // StandartToolBar
    {411, 2, 160, 22},  // AcquisitionToolBar
    {11, 2, 36, 22},    // GeneratorsToolBar
    {306, 2, 92, 22},   // ModeToolBar
}};
// The names become the bars' object names, and LoadSaveToolBar uses those as section names, so a
// changed name no longer finds the layout stored under the old one. The order must match ToolBars
// and the design bounds.
constexpr const char* ToolBarNames[4] = {"StandartToolBar", "AcquisitionToolBar",
                                         "GeneratorsToolBar", "ModeToolBar"};
constexpr const char* ToolBarTitles[4] = {"Standart", "Operations", "Generators", "ModeToolBar"};
constexpr const char* WidtName = "Widt";
constexpr const char* VisibleName = "Visible";

// A menu item whose caption differs from its action's: follows and triggers the action.
QAction* ItemFor(QMenu* menu, QAction* action, const char* caption) {
  QAction* item = menu->addAction(Text(caption));
  // Copies the action's state to the item, once now and again whenever the action reports a
  // change. The two links do not chase each other: setChecked on the item emits no triggered
  // signal, so only a real activation of the item reaches the action.
  auto follow = [item, action] {
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
    item->setCheckable(action->isCheckable());
    item->setChecked(action->isChecked());
    item->setIcon(action->icon());
    item->setStatusTip(action->statusTip());
    // Qt shows what follows a tab in a menu text as the shortcut. The old part is cut first, or
    // every update would append another. The key is given as text, not as the item's own shortcut,
    // because two actions with the same key make it ambiguous and neither would be triggered.
    QString text = item->text().section(QLatin1Char('\t'), 0, 0);
    if (!action->shortcut().isEmpty())
      text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
    item->setText(text);
  };
  follow();
  // The item is the context object of this connection, so the link ends with the item and the
  // lambda cannot touch a deleted one.
  QObject::connect(action, &QAction::changed, item, follow);
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  return item;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMyBaseForm(QStringLiteral("MainForm"), parent) {
  designedPosition = DesignedPosition::PlatformDefault;
  setWindowTitle(Text(MainFormCaption));
  resize(652, 492);

  MdiArea = new QMdiArea(this);
  MdiArea->setObjectName(QStringLiteral("MdiArea"));
  DialogsPageControl = new QTabWidget(this);
  DialogsPageControl->setObjectName(QStringLiteral("DialogsPageControl"));
  DialogsPageControl->setMinimumWidth(105);
  DialogsPageControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* centre = new QWidget(this);
  auto* layout = new QHBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(DialogsPageControl);
  layout->addWidget(MdiArea, 1);
  setCentralWidget(centre);

  // The order matters: the tool bars and menus place actions that must exist by then, and the menu
  // bar reads the view actions through ToolBarMenuActions.
  CreateActions();
  CreateToolBars();
  CreateMenus();
  CreateStatusBar();

  GeneratorMode = 0;
  ToolBars = {StandartToolBar, AcquisitionToolBar, GeneratorsToolBar, ModeToolBar};
  SyncActions = {NoSyncAction, SyncAAction, SyncBAction};
  SetSyncMode(0);
  // The global preferences object belongs to this window: an earlier one is freed here, and the
  // destructor deletes this one and clears the pointer. It must exist before LoadSaveSettings,
  // which reads into it first.
  delete AppPreferences;
  AppPreferences = new TPreferences;
  ClosingAll = false;
  ClipboardFormat = Text(ClipboardFormatName);
  KORVEX_ASSERT_MSG(!ClipboardFormat.isEmpty(), "Cannot register clipboard format");
  ShowToolDialog(nullptr);
  FormCreate();
  BuildFileFilters();
  // Loading sets marks and modes through the actions and fills the tool bar arrays, so it has to
  // follow their creation above.
  LoadSaveSettings(false);
  korvex::SetHelpFile(HelpFileName);

  ClipboardChanged();
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
  // Qt passes null when no sub-window is active any more; the cast then gives null as well and
  // nothing is rebound.
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    if (auto* view = dynamic_cast<TChannelView*>(window)) Guarded([view] { view->FormActivate(); });
  });
}

TMainForm::~TMainForm() {
  // The channel windows store their placements as they go, then free their documents.
  // A window going away activates the other one: no rebinding while they are freed.
  disconnect(MdiArea, nullptr, this, nullptr);
  // Both placements before either window goes: the one left would take the other's state.
  for (TChannelView* view : ChannelViews)
    if (view) view->FormDestroy();
  // The slots are taken by reference, so that each is null once its window is gone, which is what
  // ActivateView and CreateChannelView test for.
  for (TChannelView*& view : ChannelViews) {
    delete view;
    view = nullptr;
  }
  korvex::SetHelpFile("");
  delete AppPreferences;
  AppPreferences = nullptr;
}

// Wrapper for code run from signals and events. Qt does not support exceptions leaving a slot or
// an event handler, so such code is passed through here. LoadSaveSettings relies on it to go on
// with the next value after one fails.
void TMainForm::Guarded(const std::function<void()>& handler) {
  korvex::qt::Guard(this, ApplicationTitle(), handler);
}

void TMainForm::CreateActions() {
  // Creates the action, stores it in the member passed by reference and names it. The handler is
  // optional: actions that need the new check state, such as the view toggles, or that have to
  // undo the click first, such as the run actions, are connected separately. A null hint leaves
  // Qt's own tool tip, made from the caption.
  auto make = [this](QAction*& action, const char* name, const char* caption, const char* hint,
                     std::function<void()> handler = {}) {
    action = new QAction(Text(caption), this);
    action->setObjectName(Text(name));
    if (hint) SetHint(action, hint);
    if (handler)
      connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    return action;
  };
  // The application context lets the key work from the program's other windows too, such as a
  // separate voltage window. Cut, copy and paste set their keys without this helper and so keep
  // Qt's default window context.
  auto key = [](QAction* action, const char* sequence) {
    action->setShortcut(QKeySequence(Text(sequence)));
    action->setShortcutContext(Qt::ApplicationShortcut);
  };
  auto check = [](QAction* action) { action->setCheckable(true); };

  // Window, view and help.
  make(FileExit, "FileExit", "В&ыход", "Выход|Выход из программы", [this] { close(); });
  make(FileNew, "FileNew", "&Создать", "Создать|Создать новый файл");
  FileNew->setIcon(StandartImage(6));
  // The row number becomes the tag that indexes ToolBars and toolBarVisible_, so the rows must
  // keep their order: standard, acquisition, generators, modes.
  const std::array<std::pair<QAction**, std::pair<const char*, const char*>>, 4> toolBarActions = {{
      {&ViewTBStandart, {"&Стандартная", "Показывает/Скрывает стандартную панель инструментов"}},
      {&ViewTBOperations, {"&Управление", "Показывает/Скрывает панель управления генератором"}},
      {&ViewTBGenerators,
       {"&Генераторы", "Показывает/Скрывает панель инструментов с типом генератора"}},
      {&ViewTBModes, {"&Режимы", "Показывает/Скрывает панель инструментов с режимами"}},
  }};
  const char* toolBarActionNames[4] = {"ViewTBStandart", "ViewTBOperations", "ViewTBGenerators",
                                       "ViewTBModes"};
  for (int tag = 0; tag < 4; ++tag) {
    QAction* action = make(*toolBarActions[tag].first, toolBarActionNames[tag],
                           toolBarActions[tag].second.first, toolBarActions[tag].second.second);
    check(action);
    action->setChecked(true);
    action->setData(tag);
    // The triggered signal comes from a user's choice and not from setChecked, so the marks set by
    // the visibility handler in CreateToolBars do not come back here. ToolBars is looked up at the
    // time of the click, because the array is filled after the actions are made.
    connect(action, &QAction::triggered, this, [this, tag](bool on) {
      toolBarVisible_[tag] = on;
      ToolBars[tag]->setVisible(on);
    });
  }
  make(ViewToolsAction, "ViewToolsAction", "&Инструменты",
       "Показывает/Скрывает экранную панель генератора");
  check(ViewToolsAction);
  ViewToolsAction->setChecked(true);
  connect(ViewToolsAction, &QAction::triggered, this,
          [this](bool on) { DialogsPageControl->setVisible(on); });
  make(ViewStatusBarAction, "ViewStatusBarAction", "&Строка состояния",
       "Показывает/Скрывает строку состояния");
  check(ViewStatusBarAction);
  ViewStatusBarAction->setChecked(true);
  connect(ViewStatusBarAction, &QAction::triggered, this,
          [this](bool on) { statusBar()->setVisible(on); });
  make(WindowChannelA, "WindowChannelA", "Канал &A", "Канал А| Активизирует рабочий экран канала А",
       [this] { ActivateView(0); });
  make(WindowChannelB, "WindowChannelB", "Канал &Б", "Канал Б| Активизирует рабочий экран канала Б",
       [this] { ActivateView(1); });
  check(WindowChannelA);
  check(WindowChannelB);
  WindowChannelA->setIcon(StandartImage(18));
  WindowChannelB->setIcon(StandartImage(19));
  // An action group is exclusive by default, so ticking one channel's action clears the other's.
  auto* windows = new QActionGroup(this);
  windows->addAction(WindowChannelA);
  windows->addAction(WindowChannelB);
  make(WindowCascade, "WindowCascade", "&Каскадом", "Расположить друг за другом",
       [this] { MdiArea->cascadeSubWindows(); });
  WindowCascade->setIcon(StandartImage(17));
  make(WindowTileHorizontal, "WindowTileHorizontal", "Сверху  &вниз", "Выровнять по горизонтали",
       [this] { TileWindows(true); });
  WindowTileHorizontal->setIcon(StandartImage(15));
  make(WindowTileVertical, "WindowTileVertical", "Слева &направо", "Выровнять по вертикали",
       [this] { TileWindows(false); });
  WindowTileVertical->setIcon(StandartImage(16));
  make(WindowMinimizeAll, "WindowMinimizeAll", "&Минимизировать всё", "Минимизировать все", [this] {
    for (QMdiSubWindow* window : MdiArea->subWindowList()) window->showMinimized();
  });
  make(WindowArrangeAll, "WindowArrangeAll", "&Упорядочить всё", "Упорядочить все",
       [this] { ArrangeIcons(); });
  make(HelpContentsAction, "HelpContentsAction", "Содержание", "Вывести содержание справки",
       [] { korvex::ShowHelpContext(0); });
  make(HelpAbout, "HelpAbout", "&О программе....",
       "О программе|Показывает инфо о программе, номер версии, и авторское право",
       [this] { HelpAboutExecute(); });
  make(EditPrefAction, "EditPrefAction", "&Установки...", "Показывает диалоговое окно с установками",
       [] {
         // The dialogs are globals that may be null; the command then does nothing. The voltage,
         // magic and scan commands test theirs in the same way.
         if (PreferencesDlg) PreferencesDlg->Execute(AppPreferences);
       });
  key(EditPrefAction, "Ctrl+P");
  make(EditViewParamsAction, "EditViewParamsAction", "&Параметры отображения...",
       "Показывает диалоговое окно с параметрами отображения", [this] { EditViewParamsExecute(); });
  key(EditViewParamsAction, "Ctrl+W");
  make(ViewPropertiesAction, "ViewPropertiesAction", "С&войства", "Показывает свойства сигнала",
       [this] { ViewPropertiesExecute(); });
  // Qt tells the main Return key from the Enter key of the keypad, so both are listed; menus show
  // the first.
  ViewPropertiesAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return),
                                      QKeySequence(Qt::ALT | Qt::Key_Enter)});

  // Files.
  make(FileOpen, "FileOpen", "&Открыть", "Открыть|Открыть сохранённый файл",
       [this] { FileOpenExecute(); });
  key(FileOpen, "Ctrl+O");
  FileOpen->setIcon(StandartImage(7));
  make(FileSave, "FileSave", "Со&хранить", "Сохранить|Сохранить текущий файл",
       [this] { FileSaveExecute(); });
  key(FileSave, "Ctrl+S");
  FileSave->setIcon(StandartImage(8));
  make(FileSaveAs, "FileSaveAs", "Сохранить &как...",
       "Сохранить как|Сохранить текущий файл с другим именем", [this] { FileSaveAsExecute(); });
  make(FileCloseAction, "FileCloseAction", "&Закрыть", "Закрыть|Закрыть текущий файл ",
       [this] { FileCloseExecute(); });
  FileCloseAction->setIcon(StandartImage(5));
  make(FileCloseAllAction, "FileCloseAllAction", "Закрыть &все",
       "Закрывает все открытые файлы без сохранения", [this] { FileCloseAllExecute(); });

  // Editing.
  make(EditUndoAction, "EditUndoAction", "&Отменить", "Отменить", [this] { UndoRedo(true); });
  EditUndoAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
  EditUndoAction->setIcon(StandartImage(3));
  make(EditRedoAction, "EditRedoAction", "&Вернуть", "Вернуть", [this] { UndoRedo(false); });
  EditRedoAction->setIcon(StandartImage(4));
  // Cut, copy and paste act on documents only: a focused text field keeps its own keys.
  make(EditCut, "EditCut", "В&ырезать", "Вырезать|Вырезать фрагмент и поместить его в буфер",
       [this] { EditCutExecute(); });
  EditCut->setShortcut(QKeySequence(Text("Ctrl+X")));
  EditCut->setData(10);
  EditCut->setIcon(StandartImage(0));
  make(EditCopy, "EditCopy", "&Копировать", "Копировать|Копировать в буфер",
       [this] { EditCopyExecute(); });
  EditCopy->setShortcut(QKeySequence(Text("Ctrl+C")));
  EditCopy->setData(11);
  EditCopy->setIcon(StandartImage(1));
  make(EditPaste, "EditPaste", "В&ставить", "Вставить|Вставить из буфера",
       [this] { EditPasteExecute(); });
  EditPaste->setShortcut(QKeySequence(Text("Ctrl+V")));
  EditPaste->setData(12);
  EditPaste->setIcon(StandartImage(2));
  make(EditDuplicateAction, "EditDuplicateAction", "Ко&пия", "Делает копию сигнала ",
       [this] { EditDuplicateExecute(); });
  make(EditSelectAllAction, "EditSelectAllAction", "Выделить &Всё", "Выделяет весь сигнал",
       [this] { EditSelectAllExecute(); });
  key(EditSelectAllAction, "Ctrl+A");
  make(EditSelectActiveAction, "EditSelectActiveAction", "Выделить &Активный",
       "Выделяет активную часть сигнала", [this] { EditSelectActiveExecute(); });
  make(EditDeselectAction, "EditDeselectAction", "С&нять Выделение", "Снимает любое выделение",
       [this] { EditDeselectExecute(); });
  key(EditDeselectAction, "Ctrl+D");
  ModeActions = new QActionGroup(this);
  const char* modeNames[4] = {"ModeStandartAction", "ModePointersAction", "ModeSelecetAction",
                              "ModeDrawAction"};
  const char* modeCaptions[4] = {"&Стандартный", "&Курсоры", "&Выеление", "&Рисование"};
  const char* modeKeys[4] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"};
  QAction** modeActions[4] = {&ModeStandartAction, &ModePointersAction, &ModeSelecetAction,
                              &ModeDrawAction};
  for (int i = 0; i < 4; ++i) {
    // Modes count from 1, while names, keys and pictures count from 0: index 2 has the key Ctrl+3,
    // the picture ModeImage(2) and mode 3.
    const int mode = i + 1;
    QAction* action =
        make(*modeActions[i], modeNames[i], modeCaptions[i], nullptr, [this, mode] { MouseModeExecute(mode); });
    key(action, modeKeys[i]);
    check(action);
    action->setData(mode);
    action->setIcon(ModeImage(i));
    ModeActions->addAction(action);
  }
  // Sets the starting mark without running MouseModeExecute, because setChecked emits no triggered
  // signal.
  ModeStandartAction->setChecked(true);

  // Run, modes, calibration.
  make(RunAAction, "RunAAction", "Запуск &A ", "Запуск/Останов генерации канала А");
  key(RunAAction, "F7");
  make(RunBAction, "RunBAction", "Запуск &Б", "Запуск/Останов генерации канала Б");
  key(RunBAction, "F8");
  make(RunBothAction, "RunBothAction", "Запуск А &и Б", "Запуск/Останов генерации каналов А и Б");
  key(RunBothAction, "F9");
  // RunChannels turns the marks itself: the trigger's own toggle is taken back first.
  for (QAction* action : {RunAAction, RunBAction, RunBothAction}) check(action);
  // Here on is the mark after the click, so !on puts back the one before it. A click on an
  // unmarked action arrives with true, the mark returns to false, and RunChannels starts from the
  // real state. The two actions below do the same.
  connect(RunAAction, &QAction::triggered, this, [this](bool on) {
    RunAAction->setChecked(!on);
    Guarded([this] { RunChannels(0, 0); });
  });
  connect(RunBAction, &QAction::triggered, this, [this](bool on) {
    RunBAction->setChecked(!on);
    Guarded([this] { RunChannels(1, 1); });
  });
  connect(RunBothAction, &QAction::triggered, this, [this](bool on) {
    RunBothAction->setChecked(!on);
    Guarded([this] { RunChannels(0, 1); });
  });
  RunAAction->setIcon(AcquisitionImage(0));
  RunBAction->setIcon(AcquisitionImage(1));
  RunBothAction->setIcon(AcquisitionImage(2));
  make(RunAction, "RunAction", "Запуск", nullptr);
  make(PauseAction, "PauseAction", "Пауза", nullptr);
  // Steps through the modes in the order of syncActions: 0, 1, 2 and then 0 again, since (2 + 1) %
  // 3 is 0.
  make(SyncModeAction, "SyncModeAction", "Импульс синхронизации", "Выходной импульс синхронизации",
       [this] { SetSyncMode((SyncMode + 1) % 3); });
  const char* syncNames[3] = {"NoSyncAction", "SyncAAction", "SyncBAction"};
  const char* syncCaptions[3] = {"Выключена", "&Первый канал", "Второй канал"};
  QAction** syncActions[3] = {&NoSyncAction, &SyncAAction, &SyncBAction};
  auto* syncGroup = new QActionGroup(this);
  for (int tag = 0; tag < 3; ++tag) {
    QAction* action = make(*syncActions[tag], syncNames[tag], syncCaptions[tag], nullptr,
                           [this, tag] { SetSyncMode(tag); });
    check(action);
    action->setData(tag);
    // Pictures 0 to 2 belong to the run actions, so tags 0 to 2 take pictures 3 to 5.
    action->setIcon(AcquisitionImage(3 + tag));
    syncGroup->addAction(action);
  }
  make(GetVoltageAction, "GetVoltageAction", "Напряжение...", nullptr, [this] {
    if (VoltageViewDlg) {
      // The mark follows the window also when it is closed by its own close box or Escape.
      VoltageViewDlg->installEventFilter(this);
      // Shows the window if it is hidden and hides it if it is shown. Installing the filter at
      // every click does no harm, as Qt keeps a single entry for the same filter object.
      VoltageViewDlg->setVisible(VoltageViewDlg->isHidden());
    }
    // The click has already toggled the mark, so it is set again from the window's actual state;
    // without a dialog it ends up cleared.
    GetVoltageAction->setChecked(VoltageViewDlg && !VoltageViewDlg->isHidden());
  });
  key(GetVoltageAction, "F5");
  check(GetVoltageAction);
  // The first two flags pick the channels: both here, one each in the next two actions and neither
  // for the results action. The last flag passes on the all-ranges mark as it stands at the click,
  // except for the results action, which passes true.
  make(CalibrateAllAction, "CalibrateAllAction", "Выполнить...", nullptr,
       [this] { Calibrate(true, true, true, CalibrateAllRangesAction->isChecked()); });
  key(CalibrateAllAction, "Shift+F9");
  make(CalibrateAAction, "CalibrateAAction", "Канал А...", nullptr,
       [this] { Calibrate(true, false, true, CalibrateAllRangesAction->isChecked()); });
  key(CalibrateAAction, "Shift+F7");
  make(CalibrateBAction, "CalibrateBAction", "Канал Б...", nullptr,
       [this] { Calibrate(false, true, true, CalibrateAllRangesAction->isChecked()); });
  key(CalibrateBAction, "Shift+F8");
  make(CalibrationResAction, "CalibrationResAction", "Результаты...",
       "Показать результаты последней калибровки", [this] { Calibrate(false, false, true, true); });
  // The handler negates the member and goes through the setter instead of trusting the mark the
  // click has just toggled. LoadSaveSettings uses the same setters for this option, for ignoring
  // calibration and for external calibration, so both ways change the state in one place.
  make(CalibrateAllRangesAction, "CalibrateAllRangesAction", "Все диапазоны", nullptr,
       [this] { SetCalibrateAllRanges(!CalibrateAllRanges); });
  // This option has no handler: the mark on the action is what LoadSaveSettings writes and
  // restores.
  make(AutoCalibrationAction, "AutoCalibrationAction", "При запуске", nullptr);
  make(IgnoreCalibrationAction, "IgnoreCalibrationAction", "Игнорировать", nullptr,
       [this] { SetIgnoreCalibration(!IgnoreCalibration); });
  make(ExtCalibrationAction, "ExtCalibrationAction", "Внешняя", "Включить\\выключить калибровку",
       [this] { SetExternalCalibration(!ExternalCalibration); });
  for (QAction* action : {CalibrateAllRangesAction, AutoCalibrationAction, IgnoreCalibrationAction,
                          ExtCalibrationAction})
    check(action);
  make(SetMagicNumbersAction, "SetMagicNumbersAction", "Magic", nullptr, [] {
    if (MagicDialog) MagicDialog->Execute();
  });
  key(SetMagicNumbersAction, "Ctrl+Alt+K");
  // Qt handles a shortcut only for an action that some widget holds, so the window holds this one
  // itself.
  addAction(SetMagicNumbersAction);  // in no menu and on no tool bar
  make(ADCTestAction, "ADCTestAction", "Сканировать АЦП...", nullptr, [] {
    if (ADCTestDlg) ADCTestDlg->exec();
  });
}

void TMainForm::CreateToolBars() {
  auto bar = [this](QToolBar*& toolBar, int index) {
    toolBar = new QToolBar(Text(ToolBarTitles[index]), this);
    toolBar->setObjectName(Text(ToolBarNames[index]));
    toolBar->setAllowedAreas(Qt::TopToolBarArea);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    // The design width is a lower limit for the bar; the bounds copied below are the starting
    // values until stored ones are read.
    toolBar->setMinimumWidth(DesignToolBarBounds[index].width);
    toolBarBounds_[index] = DesignToolBarBounds[index];
    // The mark follows the bar whatever shows or hides it.
    connect(toolBar, &QToolBar::visibilityChanged, this, [this, toolBar, index] {
      // Asks isHidden and not whether the bar is visible: when the whole main window is hidden or
      // minimised, the bar is out of sight but not hidden itself, and its flag and mark have to
      // stay on.
      toolBarVisible_[index] = !toolBar->isHidden();
      ToolBarActions()[index]->setChecked(toolBarVisible_[index]);
    });
  };
  bar(StandartToolBar, tbStandart);
  bar(AcquisitionToolBar, tbAcquisition);
  bar(GeneratorsToolBar, tbGenerators);
  bar(ModeToolBar, tbModes);
  // Drops the design minimum set by the helper, so this bar can be as narrow as its buttons allow.
  GeneratorsToolBar->setMinimumWidth(0);

  StandartToolBar->addAction(FileOpen);
  StandartToolBar->addAction(FileSave);
  StandartToolBar->addAction(FileCloseAction);
  StandartToolBar->addSeparator();
  StandartToolBar->addAction(EditCut);
  StandartToolBar->addAction(EditCopy);
  StandartToolBar->addAction(EditPaste);
  StandartToolBar->addAction(EditUndoAction);
  StandartToolBar->addAction(EditRedoAction);
  StandartToolBar->addSeparator();
  StandartToolBar->addAction(WindowChannelA);
  StandartToolBar->addAction(WindowChannelB);

  for (QAction* action : ModeActions->actions()) ModeToolBar->addAction(action);

  AcquisitionToolBar->setIconSize(QSize(28, 16));
  AcquisitionToolBar->addAction(RunAAction);
  AcquisitionToolBar->addAction(RunBothAction);
  AcquisitionToolBar->addAction(RunBAction);
  SyncPopupMenu = new QMenu(this);
  SyncPopupMenu->setObjectName(QStringLiteral("SyncPopupMenu"));
  SyncPopupMenu->addAction(NoSyncAction);
  SyncPopupMenu->addAction(SyncAAction);
  SyncPopupMenu->addAction(SyncBAction);
  SyncButton = new QToolButton(AcquisitionToolBar);
  SyncButton->setObjectName(QStringLiteral("SyncButton"));
  SyncButton->setDefaultAction(SyncModeAction);
  SyncButton->setMenu(SyncPopupMenu);
  // Splits the button in two: the main part triggers SyncModeAction and steps to the next mode,
  // the arrow opens the menu to choose one directly.
  SyncButton->setPopupMode(QToolButton::MenuButtonPopup);
  SyncButton->setIconSize(QSize(28, 16));
  AcquisitionToolBar->addWidget(SyncButton);

  ArrangeToolBars();
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(Text("&Файл"));
  FileNewMenu = new QMenu(this);
  FileNewMenu->setObjectName(QStringLiteral("FileNewMenu"));
  FileNew->setMenu(FileNewMenu);
  file->addAction(FileNew);
  file->addAction(FileOpen);
  file->addAction(FileSave);
  ItemFor(file, FileSaveAs, "Сохранить &Как...");
  file->addAction(FileCloseAction);
  file->addAction(FileCloseAllAction);
  file->addSeparator();
  file->addAction(ViewPropertiesAction);
  file->addSeparator();
  file->addAction(FileExit);

  QMenu* edit = bar->addMenu(Text("&Правка"));
  edit->addAction(EditUndoAction);
  edit->addAction(EditRedoAction);
  edit->addSeparator();
  edit->addAction(EditCut);
  edit->addAction(EditCopy);
  edit->addAction(EditPaste);
  edit->addAction(EditDuplicateAction);
  edit->addSeparator();
  edit->addAction(EditDeselectAction);
  edit->addAction(EditSelectActiveAction);
  edit->addAction(EditSelectAllAction);
  edit->addSeparator();
  edit->addAction(EditViewParamsAction);
  edit->addAction(EditPrefAction);

  QMenu* measure = bar->addMenu(Text("&Измерения"));
  measure->addAction(RunAAction);
  measure->addAction(RunBAction);
  measure->addAction(RunBothAction);
  measure->addSeparator();
  measure->addAction(GetVoltageAction);
  QMenu* calibration = measure->addMenu(Text("Калибровка"));
  calibration->addAction(CalibrateAllAction);
  calibration->addAction(CalibrateAAction);
  calibration->addAction(CalibrateBAction);
  calibration->addSeparator();
  calibration->addAction(CalibrateAllRangesAction);
  calibration->addAction(AutoCalibrationAction);
  calibration->addAction(IgnoreCalibrationAction);
  calibration->addAction(ExtCalibrationAction);
  calibration->addSeparator();
  calibration->addAction(CalibrationResAction);
  // The scan item starts disabled; its action stays reachable for the test dialog's owner.
  QAction* scan = ItemFor(measure, ADCTestAction, "Сканировать АЦП...");
  scan->setObjectName(QStringLiteral("ADCTestItem"));
  // Cuts the link from the action to this item. Otherwise the next change of the action, even of
  // its text, would copy its enabled state and switch the item on again. The link from the item to
  // the action stays, so an item enabled later still works.
  disconnect(ADCTestAction, &QAction::changed, scan, nullptr);
  scan->setEnabled(false);

  QMenu* view = bar->addMenu(Text("&Вид"));
  QMenu* modes = view->addMenu(Text("&Режим"));
  modes->addAction(ModeStandartAction);
  modes->addAction(ModePointersAction);
  ItemFor(modes, ModeSelecetAction, "&Выделения");
  ItemFor(modes, ModeDrawAction, "&Рисования");
  QMenu* toolBars = view->addMenu(Text("&Панель инструментов"));
  for (QAction* action : ToolBarMenuActions()) toolBars->addAction(action);
  view->addAction(ViewToolsAction);
  view->addAction(ViewStatusBarAction);

  QMenu* window = bar->addMenu(Text("&Окно"));
  window->addAction(WindowCascade);
  window->addAction(WindowTileHorizontal);
  window->addAction(WindowTileVertical);
  window->addAction(WindowMinimizeAll);
  window->addAction(WindowArrangeAll);

  QMenu* help = bar->addMenu(Text("&Справка"));
  help->addAction(HelpContentsAction);
  help->addSeparator();
  ItemFor(help, HelpAbout, "&О программе...");
}

void TMainForm::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  bar->setFont(font);
  // The first three panels keep widths of 50, 80 and 350 pixels. The last has a minimum of 50 and
  // takes the spare room through its stretch factor of 1. UpdateStatusBar writes panels 1 and 2,
  // ApplicationHint panel 3.
  const int widths[4] = {50, 80, 350, 50};
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFont(font);
    if (i < 3)
      panel->setFixedWidth(widths[i]);
    else
      panel->setMinimumWidth(widths[i]);
    bar->addWidget(panel, i < 3 ? 0 : 1);
    StatusPanels[i] = panel;
  }
}

// Has to run before the first use of OpenDialog or SaveDialog. Each of them builds its dialog once
// from these strings and keeps it, so filters rebuilt later would not reach a dialog that already
// exists.
void TMainForm::BuildFileFilters() {
  TConvertersContainer& converters = ConvertersContainer();
  openFilter_ = converters.BuildFilter(OpenDialogOwnFilter);
  saveFilter_ = converters.BuildFilter("");
  defaultExt_ = converters.DefaultExt();
}

// The descriptions hold their patterns already: the dialogs show them as they are.
// Only a saved name gets the suffix: an opened one is the name of a file as it stands
// (text files need none).
QFileDialog* TMainForm::OpenDialog() {
  if (!openDialog_) {
    openDialog_ = NewFileDialog(this, QFileDialog::AcceptOpen, DialogFilters(openFilter_), {},
                                QFileDialog::HideNameFilterDetails);
    openDialog_->setObjectName(QStringLiteral("OpenDialog"));
  }
  return openDialog_;
}

QFileDialog* TMainForm::SaveDialog() {
  if (!saveDialog_) {
    saveDialog_ = NewFileDialog(this, QFileDialog::AcceptSave, DialogFilters(saveFilter_),
                                QString::fromStdString(defaultExt_), QFileDialog::HideNameFilterDetails);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog"));
  }
  return saveDialog_;
}

// Settings.

void TMainForm::LoadSaveSettings(bool save) {
  TMyIniFile* ini = MyIniFile;
  if (save) {
    // The batch object lives until this branch returns, so it spans all the writes below,
    // including those made in LoadSaveToolBar.
    TMyIniFile::TWriteBatch batch;
    if (AppPreferences) AppPreferences->ReadWrite(PreferencesSection, true);
    // The inner block limits the lock to the two correction values; it is released before
    // GeneratorDevice saves its own settings.
    if (ini) {
      std::lock_guard lock(DeviceLock());
      ini->WriteFloat(MagicAdcSection, ZeroLevelName, ZeroLevel());
      ini->WriteFloat(MagicAdcSection, AdcCoefName, AdcCoef());
    }
    if (GeneratorDevice) GeneratorDevice->SaveSettings();
    if (!ini) return;
    ini->WriteInteger(SyncSection, SyncModeName, SyncMode);
    // Without an active channel window the key is not written, and the channel stored earlier
    // stays.
    if (TChannelView* view = ActiveView()) ini->WriteInteger("", LastViewName, ChannelOf(view));
    ini->WriteBool("", AutoCalibrationName, AutoCalibrationAction->isChecked());
    ini->WriteBool("", IgnoreCalibrationName, IgnoreCalibration);
    ini->WriteBool("", ExternalCalibrationName, ExternalCalibration);
    ini->WriteBool("", CalibrateAllRangesName, CalibrateAllRanges);
    for (int i = 0; i < 4; ++i) LoadSaveToolBar(true, i);
    return;
  }
  // Reading: a stored value that cannot be read is shown and the rest still load.
  auto step = [this](const std::function<void()>& read) { Guarded(read); };
  step([] {
    if (AppPreferences) AppPreferences->ReadWrite(PreferencesSection, false);
  });
  // Both values are read and set under the device lock, with the present ones as the fallback, so
  // an absent key changes nothing.
  step([ini] {
    if (!ini) return;
    std::lock_guard lock(DeviceLock());
    SetZeroLevel(ini->ReadFloat(MagicAdcSection, ZeroLevelName, ZeroLevel()));
    SetAdcCoef(ini->ReadFloat(MagicAdcSection, AdcCoefName, AdcCoef()));
  });
  step([] {
    if (GeneratorDevice) GeneratorDevice->LoadSettings();
  });
  if (!ini) return;
  step([this, ini] {
    const int32_t mode = ini->ReadInteger(SyncSection, SyncModeName, 0);
    // SyncActions has three entries, so a stored mode outside 0 to 2, such as 5, is replaced by 0.
    SetSyncMode(mode >= 0 && mode <= 2 ? mode : 0);
  });
  step([this, ini] {
    const int32_t view = ini->ReadInteger("", LastViewName, 0);
    // Anything but 1 means the first channel. The value is only noted, because the channel windows
    // do not exist yet; FormShow activates the one it names.
    LastView = view == 1 ? 1 : 0;
  });
  step([this, ini] {
    AutoCalibrationAction->setChecked(
        ini->ReadBool("", AutoCalibrationName, AutoCalibrationAction->isChecked()));
  });
  step([this, ini] {
    SetIgnoreCalibration(ini->ReadBool("", IgnoreCalibrationName, IgnoreCalibration));
  });
  step([this, ini] {
    SetExternalCalibration(ini->ReadBool("", ExternalCalibrationName, ExternalCalibration));
  });
  step([this, ini] {
    SetCalibrateAllRanges(ini->ReadBool("", CalibrateAllRangesName, CalibrateAllRanges));
  });
  // The bounds of all four bars are read before ArrangeToolBars, which sorts them against each
  // other. With a step per bar, one bad entry does not keep the others from loading.
  for (int i = 0; i < 4; ++i) step([this, i] { LoadSaveToolBar(false, i); });
  ArrangeToolBars();
}

// The live geometry counts only while both the window and the bar are shown. Otherwise the kept
// bounds are returned, so saving with a hidden bar does not lose its place.
TBounds TMainForm::ToolBarBounds(int index) const {
  QToolBar* toolBar = ToolBars[index];
  if (!toolBar || !isVisible() || toolBar->isHidden()) return toolBarBounds_[index];
  // Tops are measured from the lower edge of the menu bar. QRect::bottom is top plus height minus
  // 1, hence the + 1: a menu bar 22 high at the top has its bottom at 21, the area starts at 22,
  // and a bar at 24 is stored with top 2.
  const int areaTop = menuWidget() ? menuWidget()->geometry().bottom() + 1 : 0;
  const QRect g = toolBar->geometry();
  return TBounds{g.left(), g.top() - areaTop, g.width(), g.height()};
}

void TMainForm::LoadSaveToolBar(bool save, int index) {
  TMyIniFile* ini = MyIniFile;
  QToolBar* toolBar = ToolBars[index];
  if (!ini || !toolBar) return;
  const std::string section = toolBar->objectName().toStdString();
  // Serves both directions: the values to write when saving, and the fallback for each absent key
  // when reading.
  TBounds b = ToolBarBounds(index);
  if (save) {
    TMyIniFile::TWriteBatch batch;
    ini->WriteInteger(section, TopName, b.top);
    ini->WriteInteger(section, LeftName, b.left);
    ini->WriteInteger(section, WidtName, b.width);
    ini->WriteInteger(section, HeightName, b.height);
    ini->WriteBool(section, VisibleName, !toolBar->isHidden());
    toolBarBounds_[index] = b;
    return;
  }
  b.top = ini->ReadInteger(section, TopName, b.top);
  b.left = ini->ReadInteger(section, LeftName, b.left);
  b.width = ini->ReadInteger(section, WidtName, b.width);
  b.height = ini->ReadInteger(section, HeightName, b.height);
  toolBarBounds_[index] = b;
  // Reading only records the flag; ArrangeToolBars shows or hides the bar after all four have been
  // read.
  toolBarVisible_[index] = ini->ReadBool(section, VisibleName, !toolBar->isHidden());
}

// Entry i is the view action of ToolBars[i], and callers index the result by bar.
// ToolBarMenuActions holds the same four actions in display order, so it must not be indexed that
// way.
std::array<QAction*, 4> TMainForm::ToolBarActions() const {
  return {ViewTBStandart, ViewTBOperations, ViewTBGenerators, ViewTBModes};
}

std::array<QAction*, 4> TMainForm::ToolBarMenuActions() const {
  return {ViewTBStandart, ViewTBModes, ViewTBOperations, ViewTBGenerators};
}

// Qt asks for this menu on a right click in the tool bar area. Returning the view actions in place
// of Qt's own list makes the choice run the same handlers as the view menu. The caller owns the
// menu, so a new one is made per call.
QMenu* TMainForm::createPopupMenu() {
  auto* menu = new QMenu(this);
  for (QAction* action : ToolBarMenuActions()) menu->addAction(action);
  return menu;
}

void TMainForm::ArrangeToolBars() {
  // Taking the bars out hides them: what each shows is kept aside.
  const std::array<bool, 4> visible = toolBarVisible_;
  std::array<int, 4> order = {0, 1, 2, 3};
  // Sorts by row and then from left to right; the stable sort keeps index order for equal places.
  // Bounds are left, top, width, height, so the design bars share top 2 and have lefts 47, 411, 11
  // and 306, which gives the order 2, 0, 3, 1.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    const TBounds& x = toolBarBounds_[a];
    const TBounds& y = toolBarBounds_[b];
    return x.top != y.top ? x.top < y.top : x.left < y.left;
  });
  for (QToolBar* toolBar : ToolBars)
    if (toolBar) removeToolBar(toolBar);
  // A bar whose top lies below half of its row's first bar starts a new row.
  int rowTop = toolBarBounds_[order[0]].top;
  int rowHeight = std::max(1, toolBarBounds_[order[0]].height);
  for (int i : order) {
    if (!ToolBars[i]) continue;
    const TBounds& b = toolBarBounds_[i];
    // With the row's first bar at top 2 and height 22 the limit is 13: a bar at 12 joins the row,
    // one at 13 starts a new one. The test against order[0] matters when the height is 1 or less:
    // half of it is 0, and the first bar would otherwise get a break before itself.
    if (b.top >= rowTop + rowHeight / 2 && i != order[0]) {
      addToolBarBreak(Qt::TopToolBarArea);
      rowTop = b.top;
      rowHeight = std::max(1, b.height);
    }
    addToolBar(Qt::TopToolBarArea, ToolBars[i]);
    ToolBars[i]->setVisible(visible[i]);
  }
  // Hiding and showing the bars above can run the visibility handler, which writes this array, so
  // the copy made at the start is put back.
  toolBarVisible_ = visible;
  for (int i = 0; i < 4; ++i) ToolBarActions()[i]->setChecked(visible[i]);
}

// Channel windows.

TChannelView* TMainForm::ActiveView() const {
  // The current sub-window remains known while another window of the program has the focus, so
  // commands given from a separate dialog still find their channel.
  return MdiArea ? dynamic_cast<TChannelView*>(MdiArea->currentSubWindow()) : nullptr;
}

// Null when there is no channel window, when it has no document or when its document is of another
// type, so callers have to check.
TGeneratorData* TMainForm::CurrentData() const {
  TChannelView* view = ActiveView();
  return view ? dynamic_cast<TGeneratorData*>(view->GetData()) : nullptr;
}

// Returns -1 for null and for a window that fills neither slot. The test of view keeps a null
// argument from matching a slot that is still empty.
int TMainForm::ChannelOf(const TChannelView* view) const {
  for (int i = 0; i < 2; ++i)
    if (view && ChannelViews[i] == view) return i;
  return -1;
}

void TMainForm::ActivateView(int channel) {
  // A channel out of range or not created yet is ignored, so this may be called with the -1 of
  // ChannelOf.
  if (channel < 0 || channel > 1 || !ChannelViews[channel]) return;
  TChannelView* view = ChannelViews[channel];
  if (MdiArea->currentSubWindow() != view) {
    MdiArea->setActiveSubWindow(view);
    // A hidden main window has no active sub-window: the current one follows anyway.
    if (MdiArea->currentSubWindow() != view) view->FormActivate();
  }
  // A minimised window shows no child to take the focus: it takes it itself, or the
  // focus would go to the other window when the main window is activated, and the
  // area would activate that one.
  if (view->isMinimized() && !view->hasFocus()) view->setFocus(Qt::OtherFocusReason);
}

void TMainForm::CreateChannelView(int channel) {
  if (ChannelViews[channel]) return;
  auto* view = new TChannelView;
  ChannelViews[channel] = view;
  view->setObjectName(QString::fromUtf8(ChannelViewName) + QString::number(channel));
  MdiArea->addSubWindow(view);
  // Placement is applied once the window is in the area and named. The geometry is noted before
  // the window is shown, for RestoreNormalBounds to use when the main window has its final layout.
  view->ApplyPlacement();
  normalBounds_[channel] = view->geometry();
  view->SetDataCollection(std::make_unique<TDataCollection>(channel));
  const std::string caption = std::string(ChannelCaption) + " " + ChannelNames[channel];
  view->setWindowTitle(QString::fromStdString(caption));
  ChannelCaptions[channel] = caption;
  view->setProperty("Tag", channel);
  // Shown at its normal bounds first, so that a maximised window has them to return to.
  const bool maximized = view->isMaximized();
  // Clears the maximised bit alone, so a window stored as minimised stays minimised when it is
  // shown.
  view->setWindowState(view->windowState() & ~Qt::WindowMaximized);
  view->show();
  if (maximized) view->showMaximized();
  // Attached after the window has been shown, so showing it does not yet reach ChannelChanged
  // through this callback. FormShow makes that call itself when both windows exist.
  view->OnViewActivate = [this](TChannelView* sender) { ChannelChanged(sender); };
  view->LoadViewParams(ViewParamsSection(channel));
  if (MyIniFile) OpenFileList(channel);
}

void TMainForm::FitFirstStart() {
  // Once the settings hold a section for this window its size is left alone.
  if (MyIniFile && MyIniFile->SectionExists(Section())) return;
  // The design size leaves the chart too little room beside the docked panels.
  constexpr int ChartRoom = 620;
  // The panels scroll their pages: what the pages hold, not the scroll boxes, has to fit.
  int pages = 0;
  // Finds the tallest page. A page may be a scroll area or contain one; then the hint of the
  // scrolled widget plus the frame on both sides counts, so content of 400 with a frame of 1 needs
  // 402. Other pages count with their own size hint.
  for (int i = 0; i < DialogsPageControl->count(); ++i) {
    QWidget* page = DialogsPageControl->widget(i);
    const auto* box = qobject_cast<const QScrollArea*>(page);
    if (!box) box = page->findChild<QScrollArea*>();
    pages = std::max(pages, box && box->widget() ? box->widget()->sizeHint().height() + 2 * box->frameWidth()
                                                 : page->sizeHint().height());
  }
  // For hidden panels QSize() is -1 by -1. The width wanted is then 619, less than the
  // constructor's 652, so the present width wins in the maximum below.
  const QSize panels = DialogsPageControl->isHidden()
                           ? QSize()
                           : QSize(DialogsPageControl->sizeHint().width(),
                                   pages + DialogsPageControl->tabBar()->sizeHint().height() + 8);
  // What the window needs beyond its central widget: the menu bar, tool bars and status bar.
  const int chrome = sizeHint().height() - centralWidget()->sizeHint().height();
  QSize fit(std::max(width(), panels.width() + ChartRoom), std::max(height(), panels.height() + chrome));
  if (const QScreen* screen = this->screen()) {
    const QSize area = screen->availableGeometry().size();
    // The cap comes first and the present size second, so the window can grow up to nine tenths of
    // the screen but is not shrunk. On a screen area 1000 high the cap is 900; on one 500 high it
    // is 450, and a window of 492 stays at 492.
    fit = fit.boundedTo(QSize(area.width() * 9 / 10, area.height() * 9 / 10)).expandedTo(size());
  }
  resize(fit);
}

// The size is fitted before the base class handles the event, and the channel windows are created
// after it. FormShow clears firstShow_, so later shows do neither.
void TMainForm::showEvent(QShowEvent* event) {
  if (firstShow_) FitFirstStart();
  TMyBaseForm::showEvent(event);
  if (firstShow_) Guarded([this] { FormShow(); });
}

void TMainForm::FormShow() {
  // Cleared before anything else, so a show event raised while the channel windows are being made
  // does not start this again.
  firstShow_ = false;
  // Each channel window comes back in its own stored state.
  auto kept = std::make_shared<TChannelStatesKept>(*MdiArea);
  CreateChannelView(0);
  CreateChannelView(1);
  // Creating the second window may have made it the active one, so the stored channel is activated
  // explicitly. The direct call to ChannelChanged binds the panels even if that window was current
  // already and ActivateView had nothing to change.
  ActivateView(LastView);
  ChannelChanged(ActiveView());
  UpdateCommands();
  // Until the window is laid out its area is too small for the channel windows' normal
  // bounds, which a maximised window returns to: they are given again once it is.
  QTimer::singleShot(0, this, [this, kept] { RestoreNormalBounds(); });
}

// By default Qt maximises a newly activated sub-window when the one before it was maximised. This
// object turns that off for as long as it lives, and its destructor puts the earlier setting back.
// FormShow shares it with its queued step, so the setting holds until that step is done or
// dropped.
TMainForm::TChannelStatesKept::TChannelStatesKept(QMdiArea& area)
    : area_(&area), kept_(area.testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
  area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
}

TMainForm::TChannelStatesKept::~TChannelStatesKept() {
  // The window may be freed before its start-up's queued step has run.
  if (area_) area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, kept_);
}

// The active window is handled last, because leaving and entering the maximised state can change
// which window is active. Windows that were not created are skipped.
void TMainForm::RestoreNormalBounds() {
  TChannelView* active = ActiveView();
  for (int channel = 0; channel < 2; ++channel) {
    TChannelView* view = ChannelViews[channel];
    if (!view || view == active) continue;
    RestoreNormalBounds(*view, normalBounds_[channel]);
  }
  if (!active) return;
  RestoreNormalBounds(*active, normalBounds_[ChannelOf(active)]);
  // A window shown maximised again has become the active one.
  ActivateView(ChannelOf(active));
}

void TMainForm::RestoreNormalBounds(TChannelView& view, const QRect& bounds) {
  // Bounds given to a maximised window would not become the ones it returns to, so it leaves that
  // state for the change and enters it again.
  const bool maximized = view.isMaximized();
  if (maximized) view.showNormal();
  view.setGeometry(bounds);
  if (maximized) view.showMaximized();
}

void TMainForm::DockPanels(QWidget* devicePanel, QWidget* sweepPanel) {
  for (QWidget* panel : {devicePanel, sweepPanel}) {
    // A null panel, or one that already has a tab, is skipped, so repeated calls add no second
    // tab.
    if (!panel || DialogsPageControl->indexOf(panel) >= 0) continue;
    // The plain widget flag strips the panel of its window nature; with the dialog flags it would
    // stay a separate window even with a parent.
    panel->setParent(DialogsPageControl, Qt::Widget);
    // The device panel goes first. Qt appends when the index is beyond the last tab, so a sweep
    // panel docked alone lands at 0, which is why its tab is looked up by widget below.
    DialogsPageControl->insertTab(panel == devicePanel ? 0 : 1, panel, panel->windowTitle());
    panel->show();
  }
  if (const int sweep = DialogsPageControl->indexOf(sweepPanel); sweep >= 0)
    DialogsPageControl->setTabVisible(sweep, GeneratorMode != 0);
  DialogsPageControl->setCurrentIndex(0);
}

void TMainForm::ChannelChanged(TChannelView* sender) {
  // A null sender leaves the panels bound as they are; only the commands are refreshed at the end.
  if (sender) {
    TSweepParams* sweep = nullptr;
    TDeviceParams* settings = nullptr;
    if (auto* data = dynamic_cast<TGeneratorData*>(sender->GetData())) {
      if (TSignalParams* params = data->GetActiveParams()) {
        const bool generating = data->GenerationEnabled();
        // Generation is off while the ranges are updated and the dialog is bound, as both work on
        // the live parameters. The Restore object puts the earlier setting back on leaving the
        // block, also when an exception ends it.
        data->SetGenerationEnabled(false);
        struct Restore {
          TGeneratorData* d;
          bool on;
          ~Restore() { d->SetGenerationEnabled(on); }
        } restore{data, generating};
        // With channel 0 active the mode is capped at 2, so a GeneratorMode of 3 is passed as 2;
        // otherwise it is passed whole.
        if (ChannelOf(ActiveView()) == 0)
          params->UpdateRanges(static_cast<uint8_t>(std::min(GeneratorMode, 2)), GeneratorSubMode);
        else
          params->UpdateRanges(static_cast<uint8_t>(GeneratorMode), GeneratorSubMode);
        IGeneratorDialog* dialog = GeneratorsDB() ? GeneratorsDB()->DialogFor(params) : nullptr;
        BindGeneratorDialog(dialog, *data, *params);
        // The document's own set carries the sweep block its channel plays (for a free-form
        // document not the segment's).
        sweep = &(data->GetParams() ? data->GetParams() : params)->Sweep();
        if (SweepDialog) SweepDialog->SetSweep(sweep);
        // A dialog that is already the tool dialog is not shown again; binding it to the new
        // parameters was enough.
        if (auto* widget = dynamic_cast<QWidget*>(dialog); widget && widget != ToolDialog)
          ShowToolDialog(widget);
      } else {
        ShowToolDialog(nullptr);
      }
      if (CurrentData()) settings = &CurrentData()->GetDeviceParams();
    } else {
      ShowToolDialog(nullptr);
    }
    // No parameters were found, so the sweep panel is detached and does not go on editing the
    // previous document's block. The device panel likewise gets null when there is no current
    // document.
    if (SweepDialog && !sweep) SweepDialog->SetSweep(nullptr);
    if (DeviceParamsDlg) DeviceParamsDlg->SetDeviceParams(settings);
  }
  UpdateCommands();
}

// The argument is not used: whatever document is active now gets its panels bound again and its
// window redrawn.
void TMainForm::DataViewChanged(Units::TObject*) {
  ChannelChanged(ActiveView());
  if (CurrentData() && ActiveView()) ActiveView()->Redraw();
}

void TMainForm::UpdateStatusBar() {
  TGeneratorData* data = CurrentData();
  StatusPanels[1]->setText(data && data->Modified() ? Text(ModifiedMark) : QString());
  // The differences need both pointers placed; with one or none the panel is cleared.
  if (!data || !data->GetPointer(0).Placed || !data->GetPointer(1).Placed) {
    StatusPanels[2]->clear();
    return;
  }
  // Absolute values, so it does not matter which of the two pointers comes first.
  const double dT = std::fabs(data->GetPointer(1).Time - data->GetPointer(0).Time);
  const double dV = std::fabs(data->GetPointer(1).Value - data->GetPointer(0).Value);
  const TUnitValue time = SplitTimeUnit(dT);
  std::string text = "T = " + Units::FormatGeneral(time.Mantissa, 5, 5) + time.Unit + "; ";
  // Pointers 0.002 apart give 1 / 0.002 = 500 for the frequency, before it is split into number
  // and unit. At equal times there is nothing to divide by, and the F part is left out.
  if (dT != 0.0) {
    const TUnitValue frequency = SplitFrequencyUnit(1.0 / dT);
    text += "F = " + Units::FormatGeneral(frequency.Mantissa, 5, 5) + frequency.Unit;
  }
  text += "; V = " + Units::FormatGeneral(dV, 5, 5) + VoltUnit;
  StatusPanels[2]->setText(QString::fromStdString(text));
}

void TMainForm::ApplicationHint(const QString& hint) {
  StatusPanels[3]->setText(hint);
  // A narrow window cuts the hint off; its tool tip holds it whole.
  StatusPanels[3]->setToolTip(hint);
}

bool TMainForm::event(QEvent* event) {
  // Qt sends this event when the mouse moves over an action with a status tip, and with an empty
  // tip to clear it. QMainWindow would show the text as a temporary message that covers the
  // panels; returning true keeps it in the hint panel.
  if (event->type() == QEvent::StatusTip) {
    ApplicationHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return TMyBaseForm::event(event);
}

// The GetVoltageAction handler installs this filter on the voltage window. Show and hide events
// are only read to set the mark, and each event goes on to the base class.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (VoltageViewDlg && watched == VoltageViewDlg &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    GetVoltageAction->setChecked(event->type() == QEvent::Show);
  return TMyBaseForm::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Starts as false so that a query ended by an exception counts as a refusal and the window stays
  // open. Closed is emitted only once the event has been accepted.
  bool mayClose = false;
  Guarded([this, &mayClose] { mayClose = FormCloseQuery(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

// Window arrangement.

void TMainForm::TileWindows(bool horizontal) {
  // Hidden and minimised windows take no share of the area; the rest split it evenly, as
  // full-width rows when horizontal is true and as full-height columns otherwise.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : MdiArea->subWindowList())
    if (!window->isHidden() && !window->isMinimized()) windows << window;
  if (windows.isEmpty()) return;
  const QRect area = MdiArea->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = windows[i];
    // A maximised window has to return to normal first, or it would not take the geometry given
    // next.
    window->showNormal();
    if (horizontal) {
      // Both edges come from the same formula, so one strip ends where the next begins and
      // rounding leaves no gap. A height of 101 for two windows gives tops 0 and 50 and heights 50
      // and 51.
      const int top = area.height() * i / n;
      window->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    } else {
      const int left = area.width() * i / n;
      window->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    }
  }
}

void TMainForm::ArrangeIcons() {
  const QRect area = MdiArea->viewport()->rect();
  int left = 0;
  for (QMdiSubWindow* window : MdiArea->subWindowList()) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    // Lines up the minimised windows along the lower edge, from left to right, each starting where
    // the one before ended: two windows 160 wide get lefts 0 and 160. QRect::bottom is the last
    // row inside the area, hence the + 1.
    window->move(left, area.bottom() + 1 - size.height());
    left += size.width();
  }
}

// View and help actions.

void TMainForm::HelpAboutExecute() {
  TAboutBlock block;
  // The program's own box opens only when ShowAboutDll returns false.
  if (!ShowAboutDll(block) && AboutBox) AboutBox->exec();
}

void TMainForm::EditViewParamsExecute() {
  TChannelView* view = ActiveView();
  if (view) view->EditViewParams();
}

void TMainForm::ViewPropertiesExecute() {
  TGeneratorData* document = CurrentData();
  // The dialog takes the document by reference, so this command requires a current one.
  KORVEX_ASSERT(document != nullptr);
  if (SignalPropertiesDlg) SignalPropertiesDlg->Execute(*document);
  // Edited notes mark the document modified.
  UpdateCommands();
}

}  // namespace workbench
