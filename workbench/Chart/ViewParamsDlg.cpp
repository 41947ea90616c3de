/*
 * Builds the settings dialog in code and carries values between its controls and a TViewParams
 * that it borrows. SetParams fills the controls, edits stay in them, and OkButtonClick copies them
 * back before closing; Cancel writes nothing. The settings object must outlive its use here.
 * Colours and pointer pictures are matched by position, so the order of captions, list rows and
 * fields has to agree.
 */
#include "ViewParamsDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ViewParams.h"
#include "korvex/Help.h"

namespace workbench {

namespace {

// Entry i names the field that ColorSlots returns for i: entry 2 is PenColor, for instance.
// Reorder both together.
constexpr const char* ColorCaptions[5] = {"Активный", "Генерируемый", "Рисования", "Фоновый", "Неактивный"};

// The colours in the list's order.
TColor* ColorSlots(TViewParams& p, int i) {
  // The array is local, but the pointers in it lead to the members of p, so the result is valid as
  // long as p is. The index must be 0 to 4.
  TColor* fields[5] = {&p.EditColor, &p.RunningColor, &p.PenColor, &p.FrozenColor, &p.NonActiveColor};
  return fields[i];
}

// A pointer picture as the list shows it: its strokes on the list's background.
QIcon PointerIcon(int index, const QColor& background) {
  // The mask chooses each pixel: white gives the background, black gives a black stroke. The
  // picture's own white strokes are not shown, as they could vanish on a light list.
  const QImage picture = PointerPicture(index), mask = PointerMask(index);
  QImage shown(picture.size(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      shown.setPixel(x, y, (mask.pixel(x, y) & 0xFFFFFF) ? background.rgb() : qRgb(0, 0, 0));
  return QIcon(QPixmap::fromImage(shown));
}

}  // namespace

TViewParamsDlg::TViewParamsDlg(QWidget* parent) : TMyBaseForm(QStringLiteral("ViewParamsDlg"), parent) {
  setWindowTitle(QStringLiteral("Установки отображения"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  // Each control gets a parent, so Qt deletes it with the dialog.
  ViewFilterCheckBox = new QCheckBox(QStringLiteral("Эмулировать фильтр"), this);
  ToViewGroupBox = new QGroupBox(QStringLiteral("Отображать: "), this);
  CursorsCheckBox = new QCheckBox(QStringLiteral("&Курсоры"), ToViewGroupBox);
  SelectionCheckBox = new QCheckBox(QStringLiteral("&Выделение"), ToViewGroupBox);
  CommentsCheckBox = new QCheckBox(QStringLiteral("Комментарии"), ToViewGroupBox);
  // Hidden, yet still filled by SetParams and read back on OK, so ShowComments passes through
  // unchanged.
  CommentsCheckBox->hide();
  auto* toView = new QVBoxLayout(ToViewGroupBox);
  toView->addWidget(CursorsCheckBox);
  toView->addWidget(SelectionCheckBox);
  toView->addWidget(CommentsCheckBox);
  toView->addStretch();

  CursorTypeGroupBox = new QGroupBox(QStringLiteral("Тип Курсора: "), this);
  PointersListView = new QListWidget(CursorTypeGroupBox);
  // One picture a row, its caption beside it.
  PointersListView->setViewMode(QListView::ListMode);
  PointersListView->setMovement(QListView::Static);
  PointersListView->setIconSize(QSize(32, 32));
  PointersListView->setSpacing(1);
  PointersListView->setUniformItemSizes(true);
  // Room for five rows of 36 pixels, a 32-pixel icon and some spacing each, plus 8: 188 in height.
  PointersListView->setMinimumSize(150, PointerPictureCount * 36 + 8);
  PointersListView->setSelectionMode(QAbstractItemView::SingleSelection);
  // Taken once, so the icons keep this background even if the palette changes later.
  const QColor listBackground = PointersListView->palette().color(QPalette::Base);
  // Items are appended in picture order and not sorted, which makes the row number the picture
  // index that OkButtonClick stores.
  for (int i = 0; i < PointerPictureCount; ++i) {
    auto* item = new QListWidgetItem(PointerIcon(i, listBackground), QString::fromUtf8(PointerPictureCaptions[i]),
                                     PointersListView);
    item->setToolTip(QString::fromUtf8(PointerPictureCaptions[i]));
  }
  auto* cursorType = new QVBoxLayout(CursorTypeGroupBox);
  cursorType->addWidget(PointersListView);

  ColorsGroupBox = new QGroupBox(QStringLiteral("Цвета: "), this);
  ColorsListView = new TColorsListView(ColorsGroupBox);
  // The five entries must exist before SetParams, which reaches them by index to set their
  // colours.
  for (const char* caption : ColorCaptions) ColorsListView->ColorsCollection().Add(caption, 0);
  ColorsListView->setMinimumSize(150, 5 * 36 + 8);
  auto* colours = new QVBoxLayout(ColorsGroupBox);
  colours->addWidget(ColorsListView);

  OkButton = new QPushButton(QStringLiteral("&Ok"), this);
  CancelButton = new QPushButton(QStringLiteral("&Отмена"), this);
  HelpButton = new QPushButton(QStringLiteral("&Помощь"), this);
  // Enter presses this button.
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpButton, &QPushButton::clicked, this, [] { korvex::ShowHelpContext(ViewParamsHelpContext); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(ViewFilterCheckBox, 0, 0);
  grid->addWidget(ToViewGroupBox, 1, 0);
  grid->addWidget(CursorTypeGroupBox, 2, 0);
  // The colours fill the right column beside all three groups on the left; the stretches below
  // give spare width to that column and spare height to the pointer list's row.
  grid->addWidget(ColorsGroupBox, 0, 1, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpButton);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  resize(388, 310);
  // Comes last, when all controls and layouts exist.
  FormCreate();
}

TViewParamsDlg::~TViewParamsDlg() = default;

void TViewParamsDlg::SetParams(TViewParams* params) {
  params_ = params;
  // Null is allowed and detaches the dialog from any settings; the controls then keep their
  // earlier state.
  if (!params_) return;
  // Values are copied, so a later change to the settings shows up only after another SetParams.
  // The pointer list is not touched here.
  ViewFilterCheckBox->setChecked(params_->EmulateFilter);
  CursorsCheckBox->setChecked(params_->ShowCursors);
  SelectionCheckBox->setChecked(params_->ShowSelection);
  CommentsCheckBox->setChecked(params_->ShowComments);
  for (int i = 0; i < 5; ++i) ColorsListView->ColorsCollection().GetItem(i).SetColor(*ColorSlots(*params_, i));
}

void TViewParamsDlg::UpdateCursorImages() {
  if (params_) params_->UpdateCursorImages();
}

void TViewParamsDlg::OkButtonClick() {
  if (params_) {
    const QList<QListWidgetItem*> picked = PointersListView->selectedItems();
    // With no row selected, the index and its images stay as they are.
    if (!picked.isEmpty()) {
      params_->CursorIndex = PointersListView->row(picked.front());
      // Needed right after the index changes, or the settings would keep the previous pointer's
      // images.
      UpdateCursorImages();
    }
    params_->EmulateFilter = ViewFilterCheckBox->isChecked();
    params_->ShowCursors = CursorsCheckBox->isChecked();
    params_->ShowSelection = SelectionCheckBox->isChecked();
    params_->ShowComments = CommentsCheckBox->isChecked();
    // Assigns through the returned pointer, straight into the settings' own colour field.
    for (int i = 0; i < 5; ++i) *ColorSlots(*params_, i) = ColorsListView->ColorsCollection().GetItem(i).Color();
  }
  // Closes only after the settings are written, so a caller that sees exec() return Accepted finds
  // the new values. Without settings the dialog just closes.
  accept();
}

}  // namespace workbench
