// The dialogs as the main window's actions use them.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ASCParamsDialog.h"
#include "Converters/ASCIIFile.h"
#include "RadioGroup.h"
#include "SignalDlgFixture.h"
#include "SignalPropertiesDlg.h"
#include "Units/NumberText.h"
#include "Workbench.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

// One parsed row; the time column comes first in the file and the value second.
struct Point {
  double time, value;
};

// The lines of an ASCII file, read with its separators.
std::vector<Point> ReadPoints(const std::string& path, char column, const std::string& line) {
  // Binary mode keeps the line ends as they were written; in text mode Windows would turn CR LF
  // into LF and the separator search would no longer see the file's real bytes.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Point> points;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(line, at);
    EXPECT_NE(end, std::string::npos) << "every line ends with the separator";
    // A function that returns points cannot use ASSERT_NE, so the break does the stopping. Without
    // it npos + line.size() would wrap round to the start of the text and the loop would never
    // end.
    if (end == std::string::npos) break;
    const std::string row = text.substr(at, end - at);
    const size_t sep = row.find(column);
    EXPECT_NE(sep, std::string::npos) << row;
    points.push_back({Units::StrToFloat(row.substr(0, sep)), Units::StrToFloat(row.substr(sep + 1))});
    // Steps over the separator too. With "1;2\n" the end is 3 and the next start is 4, which is
    // the text's size, so a closing separator gives no empty extra row.
    at = end + line.size();
  }
  return points;
}

class SignalDialogsInMainWindow : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // The dialogs are made only once the base set-up is done. TearDown deletes them in reverse
    // order, before the base is torn down, and nulls each pointer so that none is left dangling.
    ASCParamsDialog = new TASCParamsDialog;
    SignalPropertiesDlg = new TSignalPropertiesDlg;
  }
  void TearDown() override {
    delete SignalPropertiesDlg;
    SignalPropertiesDlg = nullptr;
    delete ASCParamsDialog;
    ASCParamsDialog = nullptr;
    Workbench::TearDown();
  }
  std::string Path(const std::string& name) { return korvex::testing::TempDir() + "/" + name; }
};

TEST_F(SignalDialogsInMainWindow, ASignalSavedAsAnASCIIFileLoadsAgainEqualToTheFile) {
  Units::SetDecimalSeparator(',');
  TGeneratorData& original = NewDocument();
  // Rows 1 and 5 are looked at one by one below, so the document must be longer than that.
  ASSERT_GT(original.GetCount(), 10u);
  const std::string path = Path("wave.txt");

  // Cancelled options: nothing written, the document keeps its name.
  const std::string name = Documents(0).GetState(0)->Name();
  ChooseFile(path);
  // The answer must be waiting before the action is triggered, since the modal dialog holds
  // trigger() until it is closed. OnModalOf polls, so another dialog may come up first.
  OnModalOf<TASCParamsDialog>([](TASCParamsDialog& d) { d.CancelButton->click(); });
  MainForm->FileSaveAs->trigger();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Documents(0).GetState(0)->Name(), name);
  EXPECT_TRUE(Documents(0).GetState(0)->IsNew());

  ChooseFile(path);
  OnModalOf<TASCParamsDialog>([](TASCParamsDialog& d) {
    Click(d.ColumnSeparatorRadioGroup->Button(1));  // ";"
    Click(d.LineSeparatorRadioGroup->Button(0));    // LF
    d.AcceptButton->click();
  });
  MainForm->FileSaveAs->trigger();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(original.Modified());
  // These separators must match the two buttons clicked above.
  const std::vector<Point> file = ReadPoints(path, ';', "\n");
  ASSERT_EQ(file.size(), original.GetCount());
  EXPECT_EQ(file[1].time, original.IndexToTime(1));
  EXPECT_DOUBLE_EQ(file[5].value, original.GetData().Doubles()[5]);

  // Opened in the other channel: a new document with the file's values on its grid.
  MainForm->ActivateView(1);
  ChooseFile(path);
  MainForm->FileOpen->trigger();
  ASSERT_EQ(Documents(1).Count(), 1);
  TGeneratorData* loaded = MainForm->CurrentData();
  ASSERT_NE(loaded, &original);
  ASSERT_NE(loaded, nullptr);
  ASSERT_GE(loaded->GetCount(), file.size() - 1);
  // The last row is left out because the loaded document may be one sample shorter than the file:
  // with 11 rows, indices 0 to 9 are compared.
  for (uint32_t i = 0; i + 1 < file.size(); ++i) {
    ASSERT_DOUBLE_EQ(loaded->IndexToTime(i), file[i].time) << i;
    ASSERT_NEAR(loaded->GetData().Doubles()[i], file[i].value, 1e-12) << i;
  }
}

TEST_F(SignalDialogsInMainWindow, PropertiesActionEditsTheNotesAndShowsTheModifiedMark) {
  TGeneratorData& document = NewDocument();
  // Clearing the flag and refreshing the panel first proves that the mark seen at the end comes
  // from the edit in the dialog.
  document.SetModified(false);
  MainForm->UpdateCommands();
  EXPECT_TRUE(MainForm->StatusPanels[1]->text().isEmpty());
  ASSERT_TRUE(MainForm->ViewPropertiesAction->isEnabled());
  OnModalOf<TSignalPropertiesDlg>([](TSignalPropertiesDlg& d) {
    d.NotesMemo->setFocus();
    QTest::keyClicks(d.NotesMemo, "measured at 20 C");
    d.close();
  });
  MainForm->ViewPropertiesAction->trigger();
  EXPECT_EQ(document.Notes(), (Units::TStrings{"measured at 20 C"}));
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(MainForm->StatusPanels[1]->text().toStdString(), "Изменен");
}

}  // namespace
}  // namespace workbench::testing
