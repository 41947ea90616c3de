/*
 * Checks two ways to show an about box: the built-in dialog, with its texts, layout, links and
 * help key, and a box exported by a shared library in a given folder. Link clicks are caught by a
 * recorder installed as Qt's URL handler. The library tests read the loaded library's own counters
 * through its exports. Those counters live as long as the library stays loaded, so the expected
 * counts assume the first run in a process.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "AboutBox.h"
#include "AboutIntf.h"
#include "HwDialogs.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

// Records the addresses the shell would open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Qt keeps these handlers for the whole process and calls the slot by its name, so Open must
  // stay a slot with that spelling.
  UrlRecorder() {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
  }
  // Unregistering gives later tests the default handling back.
  ~UrlRecorder() override {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  std::vector<std::string> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

using About = HardwareDialogs;

TEST_F(About, TheBuiltInBoxShowsTheFamilyAndTheBoardsVersion) {
  TAboutBox box(nullptr, {"mail@example.org", "www.example.org", "(c) Example", "Korvex"});
  EXPECT_EQ(box.windowTitle().toStdString(), "О программе");
  EXPECT_EQ(Shown(box.Version), "Korvex HD ver: " + GeneratorDevice->GetVersionText());
  EXPECT_EQ(GeneratorDevice->GetVersionText(), "331.7");
  EXPECT_EQ(Shown(box.ProductName) + " " + Shown(box.Label1) + " " + Shown(box.Label3),
            "Генератор сигналов Произвольной Формы");
  EXPECT_EQ(Shown(box.Copyright), "(c) Example");
  EXPECT_EQ(Shown(box.lbEmail), "mail@example.org");
  EXPECT_EQ(Shown(box.lbWWW), "www.example.org");
  // isHidden is usable before the first show, when isVisible would be false for each label.
  for (QLabel* label : {box.lbEmailCaption, box.lbEmail, box.lbWWWCaption, box.lbWWW})
    EXPECT_FALSE(label->isHidden());
  EXPECT_GE(box.width(), 409);
  EXPECT_GE(box.height(), 200);

  box.show();
  box.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  // Nothing clipped: every label has the room its text needs, inside the panel.
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->isHidden() || label == box.IconImage) continue;
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_TRUE(box.Panel1->rect().contains(label->geometry())) << label->text().toStdString();
  }
  EXPECT_EQ(box.IconImage->size(), QSize(97, 89));

  UrlRecorder urls;
  QTest::mouseClick(box.lbEmail, Qt::LeftButton);
  QTest::mouseClick(box.lbWWW, Qt::LeftButton);
  EXPECT_EQ(urls.opened, (std::vector<std::string>{"mailto:mail@example.org", "http://www.example.org"}));

  QTest::keyClick(&box, Qt::Key_F1);
  EXPECT_EQ(help.Contexts(), std::vector<int>{AboutHelpContext});
}

TEST_F(About, AnEmptyAddressHidesItsLabels) {
  TAboutBox noMail(nullptr, {"", "www.example.org", "(c)", "Korvex"});
  EXPECT_TRUE(noMail.lbEmailCaption->isHidden());
  EXPECT_TRUE(noMail.lbEmail->isHidden());
  EXPECT_FALSE(noMail.lbWWW->isHidden());
  TAboutBox noWeb(nullptr, {"mail@example.org", "", "(c)", "Korvex"});
  EXPECT_TRUE(noWeb.lbWWWCaption->isHidden());
  EXPECT_TRUE(noWeb.lbWWW->isHidden());
  EXPECT_FALSE(noWeb.lbEmail->isHidden());
  EXPECT_EQ(BuildAboutTexts().family, "Korvex");
}

// The test libraries, each in its own folder beside the test program.
std::string LibraryFolder(const char* kind) { return std::string(ABOUT_TEST_LIBRARIES) + "/about-" + kind; }

// RTLD_NOLOAD yields a handle only for a library already in the process, so looking up an export
// here never loads the library itself.
template <class F>
F Export(const std::string& library, const char* name) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

TEST(AboutLibrary, IsLoadedOnlyFromTheProgramsFolderByAbsolutePath) {
  ASSERT_FALSE(ProgramDirectory().empty());
  EXPECT_TRUE(std::filesystem::path(ProgramDirectory()).is_absolute());
  // Precondition for the failing call below: the test needs a program folder without the library.
  EXPECT_FALSE(std::filesystem::exists(ProgramDirectory() + "/" + AboutLibraryName));
  TAboutBlock block;
  EXPECT_FALSE(ShowAboutDll(block)) << "none beside the test program";

  // A library of that name in the current directory is not loaded.
  const std::string here = korvex::testing::TempDir() + "/current";
  std::filesystem::create_directories(here);
  const std::string copy = here + "/" + AboutLibraryName;
  std::filesystem::copy_file(LibraryFolder("shows") + "/" + AboutLibraryName, copy,
                             std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The copy now lies in the current directory, where a relative lookup through "." or an empty
  // folder could reach it.
  std::filesystem::current_path(here);
  EXPECT_FALSE(ShowAboutDll(block));
  EXPECT_FALSE(ShowAboutDll(block, "."));
  EXPECT_FALSE(ShowAboutDll(block, ""));
  std::filesystem::current_path(previous);
  // No handle means the copy did not stay loaded, which the false results alone would not show.
  EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(AboutLibrary, ShowsTheOutsideBoxOrReportsWhyNot) {
  const std::string shows = LibraryFolder("shows");
  TAboutBlock block;
  ASSERT_TRUE(ShowAboutDll(block, shows));
  const std::string library = shows + "/" + AboutLibraryName;
  auto calls = Export<int (*)()>(library, "AboutTestCalls");
  auto firstWord = Export<uint32_t (*)()>(library, "AboutTestFirstWord");
  ASSERT_NE(calls, nullptr) << "it stays loaded";
  EXPECT_EQ(calls(), 1);
  // The library's word starts as 0xFFFFFFFF, so 0 shows that the block was really passed and read.
  EXPECT_EQ(firstWord(), 0u);
  EXPECT_TRUE(ShowAboutDll(block, shows + "/"));
  // A count of 2 shows that the trailing slash led to the same loaded library, not to another one
  // with its own counter.
  EXPECT_EQ(calls(), 2);

  EXPECT_FALSE(ShowAboutDll(block, LibraryFolder("refuses"))) << "the export answered 0";
  // One call proves that the library was loaded and asked, so the false came from its answer and
  // not from a failed load.
  EXPECT_EQ(Export<int (*)()>(LibraryFolder("refuses") + "/" + AboutLibraryName, "AboutTestCalls")(), 1);
  EXPECT_FALSE(ShowAboutDll(block, LibraryFolder("noexport"))) << "no export";
  EXPECT_FALSE(ShowAboutDll(block, LibraryFolder("missing")));
}

}  // namespace
}  // namespace workbench::testing

#include "AboutBoxTest.moc"
