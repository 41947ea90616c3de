#pragma once
// TMainForm: the workbench's MDI main window. The two channel windows live in its
// MDI area, the tool panel (device parameters, sweep, the docked generator dialog)
// on its left, four tool bars above and the status bar below.
//
// The class is spread over units by subject:
//   Main.cpp       layout, menus, tool bars, settings, channel windows, status bar,
//                  view, window and help actions
//   MainFiles.cpp  new, open, save, close, the close question and the file lists
//   MainEdit.cpp   undo history, clipboard, selection and mouse modes; UpdateCommands
//   MainRun.cpp    run, generator modes, calibration and sync pulse
//   MainGen.cpp    new-signal actions, docking of generator dialogs, new documents
//
//   MainForm = new TMainForm;        // start-up, first of the forms
//   MainForm->show();                // first showing: channel windows, file lists
//   MainForm->close();               // questions, then every setting is written
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MyBaseDlg.h"
#include "Units/Classes.h"

class QAction;
class QActionGroup;
class QFileDialog;
class QLabel;
class QMdiArea;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace Units {
class TData;
}

namespace workbench {

class TChannelView;
class TDataCollection;
class TDeviceParams;
class TGenerator;
class TGeneratorData;
class TSignalParams;
class TSweepParams;
class IGeneratorDialog;

inline constexpr const char* MainFormCaption = "Генератор сигналов произвольной формы";
inline constexpr const char* ClipboardFormatName = "Sigmora generator data";
inline constexpr const char* ModifiedMark = "Изменен";                      // 65188
inline constexpr const char* ChannelCaption = "Канал";                      // 65219
inline constexpr const char* VoltUnit = "Вольт";                            // 1105
inline constexpr const char* WrongFormatText = "Файл %s имеет неверный формат";  // 65187
inline constexpr const char* NotSavedText = "не сохранен. Сохранить?";     // 65184
// The missing-board message without its line about leaving: an image that does not load.
inline constexpr const char* NoImageText = "В системе не обнаружено ни одного доступного генератора";  // 65302
inline constexpr const char* AttentionCaption = "Внимание";                 // 65185
inline constexpr const char* CloseAllText = "Закрыть все файлы без сохранения?";  // 65186
inline constexpr const char* OpenDialogOwnFilter = "All files (*.*)|*.*";
inline constexpr int MaxFileNames = 100;
inline constexpr int MainFormHelpContext = 3006;
inline constexpr const char* HelpFileName = "kv31.chm";

// Settings names of the main window.
inline constexpr const char* LastViewName = "Last view";
inline constexpr const char* AutoCalibrationName = "Auto Calibration";
inline constexpr const char* IgnoreCalibrationName = "Ignore Calibration";
inline constexpr const char* ExternalCalibrationName = "External Calibration";
inline constexpr const char* CalibrateAllRangesName = "Calibrate All Ranges";
inline constexpr const char* MagicAdcSection = "Magic ADC";
inline constexpr const char* ZeroLevelName = "ZeroLevel";
inline constexpr const char* AdcCoefName = "Coef";
inline constexpr const char* SyncSection = "Syncronisation";
inline constexpr const char* SyncModeName = "Mode";
inline constexpr const char* ChannelViewName = "theChannel";
inline constexpr const char* FilesSubsection = "\\Files";

// The tool bars by the tag of their show/hide action.
enum TToolBarIndex { tbStandart = 0, tbAcquisition = 1, tbGenerators = 2, tbModes = 3 };

class TMainForm : public TMyBaseForm<QMainWindow> {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Settings (Main.cpp).
  void LoadSaveSettings(bool save);
  void LoadSaveToolBar(bool save, int index);
  // The tool bars in the order and rows their stored bounds give.
  void ArrangeToolBars();
  // The tool bar area's own menu: the View menu's show/hide items of the tool bars.
  QMenu* createPopupMenu() override;

  TChannelView* ActiveView() const;
  TGeneratorData* CurrentData() const;
  // The channel window of index 0 or 1, activated as the MDI area's current one.
  void ActivateView(int channel);
  void CreateChannelView(int channel);
  // The device panel and the sweep panel as the tool panel's pages 0 and 1; the
  // sweep page shows in the synthesis modes only.
  void DockPanels(QWidget* devicePanel, QWidget* sweepPanel);

  void ChannelChanged(TChannelView* sender);
  void DataViewChanged(Units::TObject* sender);
  virtual void UpdateCommands();
  virtual void UpdateStatusBar();
  virtual void SelectGenerator(TGenerator& generator);
  // The hint text shown in the status bar's last panel.
  void ApplicationHint(const QString& hint);

  // Documents and files (MainFiles.cpp).
  std::unique_ptr<TGeneratorData> LoadData(const std::string& fileName);
  // False when nothing was written (a text file's options cancelled).
  bool SaveData(const std::string& fileName);
  bool QuerySave(TDataCollection& collection, int32_t index);
  bool CloseData(TChannelView& view);
  bool FormCloseQuery();
  // Reopens the channel's stored files (first showing).
  void OpenFileList(int channel);
  // The documents' file names that the next start reopens.
  void StoreFileList(int channel);
  void FileOpenExecute();
  void FileSaveExecute();
  void FileSaveAsExecute();
  void FileCloseExecute();
  void FileCloseAllExecute();
  // Save as for the current document; false when nothing was saved.
  bool SaveCurrentAs();

  // Editing (MainEdit.cpp).
  void DataChanged();
  // An undo snapshot of a document that need not be the current one.
  void RecordSnapshot(TGeneratorData& document);
  void UndoRedo(bool undo);
  void DataSamplesSupplied(Units::TObject* sender, const Units::TData& data);
  void EditCopyExecute();
  void EditCutExecute();
  void EditPasteExecute();
  void EditDuplicateExecute();
  void EditSelectAllExecute();
  void EditSelectActiveExecute();
  void EditDeselectExecute();
  void MouseModeExecute(int mode);
  // The selection as a document on the clipboard (nothing without a selection).
  void CopySelectionToClipboard(TGeneratorData& document);
  // Learns whether the clipboard now offers a document (run on every clipboard change).
  void ClipboardChanged();
  void RedrawActiveChart();

  // Run, modes and calibration (MainRun.cpp).
  void RunChannels(int first, int last);
  void DataGenerated(Units::TObject* sender);
  void SetMode(int mode);
  void SetSubMode(uint8_t subMode);
  void SetSampleFrequency(TDeviceParams& settings);
  void ModeChanged(TDeviceParams& settings);
  void SubModeChanged(TDeviceParams& settings);
  void SweepParamsChanged(TSweepParams& sweep);
  void Calibrate(bool channelA, bool channelB, bool showResults, bool allRanges);
  void SetSyncMode(int mode);
  void SetIgnoreCalibration(bool value);
  void SetCalibrateAllRanges(bool value);
  void SetExternalCalibration(bool value);
  // Calibrate without the guard against a second entry (within a run).
  void RunCalibration(bool channelA, bool channelB, bool showResults, bool allRanges);
  // Every run mark and running flag off (the channels cannot play).
  void StopAllMarks();

  // Generator actions (MainGen.cpp).
  // A new-signal action with its picture: "&Создать" item and generator tool button.
  void AddGeneratorAction(QAction* action, const QIcon& icon);
  void NewActionListChange();
  // Docks a generator dialog as the tool panel's page 2 (none: undocks).
  void ShowToolDialog(QWidget* dialog);
  // A new document of the dialog's first generator in the active channel window.
  void NewData(IGeneratorDialog& dialog);
  // The new-signal and select actions run here, and the repository's new-signal
  // actions come here (start-up, before the registrations).
  void BindGeneratorActions();
  // The set of the shown document to its dialog, the frequency locked in the
  // synthesis modes (not for a free-form document).
  void BindGeneratorDialog(IGeneratorDialog* dialog, TGeneratorData& document, TSignalParams& params);
  // The docked dialog learns the current document's selection.
  void UpdateToolDialogRange(TGeneratorData* current);

  // The open and save dialogs' filters as built from the converters ("a|b|...").
  const std::string& OpenFilter() const { return openFilter_; }
  const std::string& SaveFilter() const { return saveFilter_; }
  // The open and save dialogs, made when first asked for.
  QFileDialog* OpenDialog();
  QFileDialog* SaveDialog();

  // Fields.
  std::array<std::string, 2> ChannelCaptions;
  int LastView = 0;
  bool ClosingAll = false;
  std::array<QToolBar*, 4> ToolBars{};
  bool IgnoreCalibration = false;
  bool CalibrateAllRanges = false;
  int GeneratorMode = 0;
  uint8_t GeneratorSubMode = 0;
  bool ExternalCalibration = false;
  QString ClipboardFormat;
  std::array<TChannelView*, 2> ChannelViews{};
  int SyncMode = 0;
  std::array<QAction*, 3> SyncActions{};
  QPointer<QWidget> ToolDialog;

  // Components.
  QToolBar* StandartToolBar = nullptr;
  QToolBar* AcquisitionToolBar = nullptr;
  QToolBar* GeneratorsToolBar = nullptr;
  QToolBar* ModeToolBar = nullptr;
  QTabWidget* DialogsPageControl = nullptr;
  QMdiArea* MdiArea = nullptr;
  std::array<QLabel*, 4> StatusPanels{};
  QMenu* FileNewMenu = nullptr;
  QMenu* SyncPopupMenu = nullptr;
  QToolButton* SyncButton = nullptr;
  std::vector<QAction*> NewActionList;

  // Window, view and help actions.
  QAction* FileExit = nullptr;
  QAction* FileNew = nullptr;
  QAction* ViewTBStandart = nullptr;
  QAction* ViewTBOperations = nullptr;
  QAction* ViewTBGenerators = nullptr;
  QAction* ViewTBModes = nullptr;
  QAction* ViewToolsAction = nullptr;
  QAction* ViewStatusBarAction = nullptr;
  QAction* WindowChannelA = nullptr;
  QAction* WindowChannelB = nullptr;
  QAction* WindowCascade = nullptr;
  QAction* WindowTileHorizontal = nullptr;
  QAction* WindowTileVertical = nullptr;
  QAction* WindowMinimizeAll = nullptr;
  QAction* WindowArrangeAll = nullptr;
  QAction* HelpContentsAction = nullptr;
  QAction* HelpAbout = nullptr;
  QAction* EditPrefAction = nullptr;
  QAction* EditViewParamsAction = nullptr;
  QAction* ViewPropertiesAction = nullptr;
  // File actions.
  QAction* FileOpen = nullptr;
  QAction* FileSave = nullptr;
  QAction* FileSaveAs = nullptr;
  QAction* FileCloseAction = nullptr;
  QAction* FileCloseAllAction = nullptr;
  // Editing actions.
  QAction* EditUndoAction = nullptr;
  QAction* EditRedoAction = nullptr;
  QAction* EditCut = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditPaste = nullptr;
  QAction* EditDuplicateAction = nullptr;
  QAction* EditSelectAllAction = nullptr;
  QAction* EditSelectActiveAction = nullptr;
  QAction* EditDeselectAction = nullptr;
  QAction* ModeStandartAction = nullptr;
  QAction* ModePointersAction = nullptr;
  QAction* ModeSelecetAction = nullptr;
  QAction* ModeDrawAction = nullptr;
  QActionGroup* ModeActions = nullptr;
  // Run, mode and calibration actions.
  QAction* RunAAction = nullptr;
  QAction* RunBAction = nullptr;
  QAction* RunBothAction = nullptr;
  QAction* RunAction = nullptr;
  QAction* PauseAction = nullptr;
  QAction* SyncModeAction = nullptr;
  QAction* NoSyncAction = nullptr;
  QAction* SyncAAction = nullptr;
  QAction* SyncBAction = nullptr;
  QAction* GetVoltageAction = nullptr;
  QAction* CalibrateAllAction = nullptr;
  QAction* CalibrateAAction = nullptr;
  QAction* CalibrateBAction = nullptr;
  QAction* CalibrationResAction = nullptr;
  QAction* CalibrateAllRangesAction = nullptr;
  QAction* AutoCalibrationAction = nullptr;
  QAction* IgnoreCalibrationAction = nullptr;
  QAction* ExtCalibrationAction = nullptr;
  QAction* SetMagicNumbersAction = nullptr;
  QAction* ADCTestAction = nullptr;

 signals:
  // The window may close: every question was answered and the settings are written.
  void Closed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // While one lives, showing or activating a channel window leaves the other one's state
  // alone: the area would otherwise hand a maximised window's state on to it.
  class TChannelStatesKept {
   public:
    explicit TChannelStatesKept(QMdiArea& area);
    ~TChannelStatesKept();
    TChannelStatesKept(const TChannelStatesKept&) = delete;
    TChannelStatesKept& operator=(const TChannelStatesKept&) = delete;

   private:
    QPointer<QMdiArea> area_;
    bool kept_;
  };
  void RestoreNormalBounds();
  static void RestoreNormalBounds(TChannelView& view, const QRect& bounds);
  QRect normalBounds_[2];
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateStatusBar();
  void BuildFileFilters();
  void FormShow();
  // With no stored placement: a size in which the docked panels and a chart fit.
  void FitFirstStart();
  // The tool bar's bounds within the tool bar area, as stored.
  TBounds ToolBarBounds(int index) const;
  // The show/hide actions of the tool bars by tag, and in the order the menus list them.
  std::array<QAction*, 4> ToolBarActions() const;
  std::array<QAction*, 4> ToolBarMenuActions() const;
  void TileWindows(bool horizontal);
  void ArrangeIcons();
  void BindDocument(TGeneratorData& document);
  // The save question; Yes saves. False for Cancel and for a save that chose no name.
  bool AskAndSave(const std::string& path);
  // The channel window's index (0 or 1), -1 for none.
  int ChannelOf(const TChannelView* view) const;
  void EditViewParamsExecute();
  void ViewPropertiesExecute();
  void HelpAboutExecute();
  // Runs a handler, showing what it throws.
  void Guarded(const std::function<void()>& handler);

  std::string openFilter_;
  std::string saveFilter_;
  std::string defaultExt_;
  QFileDialog* openDialog_ = nullptr;
  QFileDialog* saveDialog_ = nullptr;
  // Bounds of the tool bars read from the settings, until the window is laid out.
  std::array<TBounds, 4> toolBarBounds_{};
  std::array<bool, 4> toolBarVisible_{true, true, true, true};
  bool firstShow_ = true;
  // The clipboard offers ClipboardFormat, as learned at its last change.
  bool clipboardHasDocument_ = false;
  bool destroyed_ = false;
  // A run or calibration is under way (its boxes run nested event loops).
  bool actionRunning_ = false;
};

// The clipboard's document stream: exactly the bytes of the document's Serialize.
std::vector<uint8_t> DocumentBytes(TGeneratorData& document);
// EUnknownFile unless bytes are one whole document stream.
std::unique_ptr<TGeneratorData> DocumentFromBytes(std::vector<uint8_t> bytes);
// The modulation coefficient in percent of samples limited to [lower, upper]:
// (max - min) * 100 / (max + min), 0 when max + min is 0; false without samples.
bool ModulationCoefficient(const Units::TData& samples, double lower, double upper, double& m);

inline TMainForm* MainForm = nullptr;
// The number of the next new document's name ("Data " and the number).
inline int32_t DataCounter = 0;

}  // namespace workbench
