/*
 * Builds the about dialog, fills it with build-time texts and the board's version, and opens an
 * address when its label is clicked. The constructor keeps the texts in texts_, creates the
 * widgets and then calls FormCreate, which writes the texts into the labels and settles the size.
 * Clicks arrive through an event filter on the two address labels, and their handlers form the
 * link from the same texts_.
 */
#include "AboutBox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "AFGDevice.h"
#include "AboutSettings.h"
#include "HelpKey.h"
#include "SplashForm.h"
#include "TemplateFrm.h"

namespace workbench {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

constexpr int ClientWidth = 409;
constexpr int ClientHeight = 200;

QLabel* ProductLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(Text(text), parent);
  // This is a copy of the label's font, so the changes take effect only through setFont.
  QFont font = label->font();
  font.setPixelSize(19);
  font.setBold(true);
  label->setFont(font);
  SetTextColor(*label, Qt::blue);
  return label;
}

QLabel* AddressLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  SetTextColor(*label, Qt::blue);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TAboutTexts BuildAboutTexts() {
  // The values are matched to the fields of TAboutTexts by position. All four fields are strings,
  // so a changed order there would still compile and put texts under the wrong captions.
  return {SIGMORA_ABOUT_EMAIL, SIGMORA_ABOUT_WWW, SIGMORA_ABOUT_COPYRIGHT, SIGMORA_ABOUT_FAMILY};
}

TAboutBox::TAboutBox(QWidget* parent, TAboutTexts texts) : QDialog(parent), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(Text("О программе"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  IconImage = new QLabel(Panel1);
  IconImage->setFixedSize(97, 89);
  // The picture is stretched to the fixed 97 x 89 pixels, whatever its own size; its proportions
  // are not kept.
  IconImage->setScaledContents(true);
  IconImage->setPixmap(ProgramPicture());
  ProductName = ProductLabel("Генератор сигналов", Panel1);
  Label1 = ProductLabel("Произвольной", Panel1);
  Label3 = ProductLabel("Формы", Panel1);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addStretch(1);
  for (QLabel* label : {ProductName, Label1, Label3}) names->addWidget(label);
  names->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(IconImage);
  top->addSpacing(8);
  top->addLayout(names, 1);

  Bevel2 = new QFrame(Panel1);
  Bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Version = new QLabel(Panel1);
  CopyrightCaption = new QLabel(Text("Авторское право:"), Panel1);
  Copyright = new QLabel(Panel1);
  lbEmailCaption = new QLabel(Text("E-MAIL:"), Panel1);
  lbEmail = AddressLabel(Panel1);
  lbWWWCaption = new QLabel(Text("WWW:"), Panel1);
  lbWWW = AddressLabel(Panel1);
  // A plain QLabel has no clicked signal, so the dialog watches the mouse events of both labels in
  // eventFilter.
  for (QLabel* label : {lbEmail, lbWWW}) label->installEventFilter(this);
  auto* facts = new QGridLayout;
  facts->setVerticalSpacing(1);
  facts->addWidget(CopyrightCaption, 0, 0);
  facts->addWidget(Copyright, 0, 1);
  facts->addWidget(lbEmailCaption, 1, 0);
  facts->addWidget(lbEmail, 1, 1);
  facts->addWidget(lbWWWCaption, 2, 0);
  facts->addWidget(lbWWW, 2, 1);
  facts->setColumnStretch(1, 1);

  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(6, 6, 6, 6);
  panel->setSpacing(3);
  panel->addLayout(top);
  panel->addWidget(Bevel2);
  panel->addWidget(Version);
  panel->addLayout(facts);

  OKButton = new QPushButton(Text("&Ok"), this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  // The stretch factor gives the panel the spare height when the designed size exceeds what the
  // texts need.
  layout->addWidget(Panel1, 1);
  layout->addLayout(buttons);

  BindHelpKey(*this, AboutHelpContext);
  // Comes last because it uses the labels created above and measures the finished layout.
  FormCreate();
}

void TAboutBox::FormCreate() {
  lbWWW->setText(Text(texts_.www));
  // A hidden label receives no clicks, which is why lbWWWClick and lbEmailClick need no test for
  // an empty address.
  lbWWW->setVisible(!texts_.www.empty());
  lbWWWCaption->setVisible(!texts_.www.empty());
  lbEmail->setText(Text(texts_.email));
  lbEmail->setVisible(!texts_.email.empty());
  lbEmailCaption->setVisible(!texts_.email.empty());
  Copyright->setText(Text(texts_.copyright));
  // Without a device the version is empty and the line ends with the separator. The text is read
  // at this moment, so a device set later shows only after another call.
  const std::string version = GeneratorDevice ? GeneratorDevice->GetVersionText() : std::string();
  Version->setText(Text(texts_.family + VersionSeparator + version));
  // The designed size, or more when the texts need it.
  const QSize hint = sizeHint();
  // Each dimension is chosen separately: a hint of 430 x 180 gives 430 x 200. The hint has to be
  // read after the texts and visibility are set, and centring needs the final size.
  setFixedSize(std::max(ClientWidth, hint.width()), std::max(ClientHeight, hint.height()));
  CenterOnScreen(*this);
}

void TAboutBox::lbEmailClick() {
  QDesktopServices::openUrl(QUrl(Text("mailto:" + texts_.email)));
}

// fromUserInput supplies a scheme when the text has none, so a bare host name opens as a web
// address.
void TAboutBox::lbWWWClick() { QDesktopServices::openUrl(QUrl::fromUserInput(Text(texts_.www))); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == lbEmail) lbEmailClick();
    if (watched == lbWWW) lbWWWClick();
  }
  // The click is not consumed here; the base class result decides, so the label still handles its
  // own mouse events.
  return QDialog::eventFilter(watched, event);
}

}  // namespace workbench
