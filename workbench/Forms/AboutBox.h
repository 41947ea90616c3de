#pragma once
// TAboutBox: the workbench's own about box, shown when the outside one
// (AboutIntf.h) cannot be: the product name, the product family with the
// board's version text, the rights notice and the maker's addresses. An
// address that is empty hides its two labels; a click on one opens it.
#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace workbench {

inline constexpr int AboutHelpContext = 3000;
inline constexpr const char* VersionSeparator = " HD ver: ";

// The texts the build sets.
struct TAboutTexts {
  std::string email;      // contact e-mail address
  std::string www;        // web address
  std::string copyright;  // rights notice
  std::string family;     // product family name
};
TAboutTexts BuildAboutTexts();

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr, TAboutTexts texts = BuildAboutTexts());

  void FormCreate();
  void lbEmailClick();
  void lbWWWClick();

  QFrame* Panel1 = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* IconImage = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Version = nullptr;
  QLabel* CopyrightCaption = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* lbEmailCaption = nullptr;
  QLabel* lbEmail = nullptr;
  QLabel* lbWWWCaption = nullptr;
  QLabel* lbWWW = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TAboutTexts texts_;
};

inline TAboutBox* AboutBox = nullptr;

}  // namespace workbench
