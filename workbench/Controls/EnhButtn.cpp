/*
 * Draws a check box in one of two looks, with text or a picture as its content. Setters change a
 * field and lead to RecreateWnd, which packs the fields into a style word, counts the rebuild and
 * asks for a new layout and repaint; a new picture of the same kind is only repainted. Measuring
 * and painting share TextFlags, IndicatorSpace and CurrentPixmap, so a change to these helpers
 * alters both.
 */
#include "EnhButtn.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace workbench {

TCheckBox95::TCheckBox95(QWidget* parent) : TCheckBox95(QString(), parent) {}

TCheckBox95::TCheckBox95(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  // Set directly, so that construction does not count as a rebuild.
  style_ = StyleBits();
}

void TCheckBox95::SetHorAlignment(THorizontalAlignment alignment) {
  if (horAlignment_ == alignment) return;
  horAlignment_ = alignment;
  RecreateWnd();
}

void TCheckBox95::SetVerAlignment(TVerticalAlignment alignment) {
  if (verAlignment_ == alignment) return;
  verAlignment_ = alignment;
  RecreateWnd();
}

void TCheckBox95::SetLikeButton(bool likeButton) {
  if (likeButton_ == likeButton) return;
  likeButton_ = likeButton;
  RecreateWnd();
}

void TCheckBox95::SetWordWrap(bool wordWrap) {
  if (wordWrap_ == wordWrap) return;
  wordWrap_ = wordWrap;
  QSizePolicy policy = sizePolicy();
  // Keeps the size policy's flag in step with hasHeightForWidth().
  policy.setHeightForWidth(wordWrap);
  setSizePolicy(policy);
  RecreateWnd();
}

void TCheckBox95::SetBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  // At most one of bitmap_ and icon_ is filled; a null bitmap brings the text back.
  icon_ = QIcon();
  pictureKind_ = bitmap.isNull() ? TPictureKind::None : TPictureKind::Bitmap;
  PictureChanged();
}

void TCheckBox95::SetIcon(const QIcon& icon) {
  icon_ = icon;
  bitmap_ = QPixmap();
  pictureKind_ = icon.isNull() ? TPictureKind::None : TPictureKind::Icon;
  PictureChanged();
}

void TCheckBox95::ClearPicture() {
  bitmap_ = QPixmap();
  icon_ = QIcon();
  pictureKind_ = TPictureKind::None;
  PictureChanged();
}

// Sets exactly one horizontal and one vertical bit; the defaults give bsLeft | bsVCenter, 4 + 64 =
// 68.
unsigned TCheckBox95::StyleBits() const {
  unsigned bits = 0;
  if (wordWrap_) bits |= bsMultiLine;
  if (likeButton_) bits |= bsPushLike;
  bits |= horAlignment_ == haLeft ? bsLeft : horAlignment_ == haCenter ? bsCenter : bsRight;
  bits |= verAlignment_ == vaTop ? bsTop : verAlignment_ == vaCenter ? bsVCenter : bsBottom;
  if (pictureKind_ == TPictureKind::Bitmap) bits |= bsBitmap;
  if (pictureKind_ == TPictureKind::Icon) bits |= bsIcon;
  return bits;
}

// No window is destroyed here. The style word taken now is what PictureChanged later compares a
// new picture with.
void TCheckBox95::RecreateWnd() {
  style_ = StyleBits();
  ++recreations_;
  updateGeometry();
  update();
}

void TCheckBox95::PictureChanged() {
  const unsigned needed = pictureKind_ == TPictureKind::Bitmap ? bsBitmap
                          : pictureKind_ == TPictureKind::Icon ? bsIcon
                                                                : 0u;
  // style_ still holds the last build. Bitmap to bitmap finds its bit and repaints; bitmap to
  // icon, or text to either, does not and rebuilds. Clearing needs no bit, so it rebuilds too.
  if (needed != 0 && (style_ & needed)) {
    update();  // only the picture is drawn again
    return;
  }
  RecreateWnd();
}

QPixmap TCheckBox95::CurrentPixmap() const {
  if (pictureKind_ == TPictureKind::Bitmap) return bitmap_;
  if (pictureKind_ == TPictureKind::Icon) {
    const QList<QSize> sizes = icon_.availableSizes();
    // An icon that reports no sizes is drawn at 32 x 32.
    const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.first();
    return icon_.pixmap(size, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  return QPixmap();
}

int TCheckBox95::TextFlags() const {
  int flags = Qt::TextShowMnemonic;
  flags |= horAlignment_ == haLeft ? Qt::AlignLeft : horAlignment_ == haCenter ? Qt::AlignHCenter : Qt::AlignRight;
  flags |= verAlignment_ == vaTop ? Qt::AlignTop : verAlignment_ == vaCenter ? Qt::AlignVCenter : Qt::AlignBottom;
  flags |= wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine;
  return flags;
}

int TCheckBox95::IndicatorSpace() const {
  if (likeButton_) return 0;
  return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QSize TCheckBox95::ContentSize(int width) const {
  // Measured in layout units: a 64-pixel bitmap with a device pixel ratio of 2 counts as 32.
  if (pictureKind_ != TPictureKind::None) return CurrentPixmap().deviceIndependentSize().toSize();
  const QFontMetrics metrics(font());
  // Without wrapping or a known width, the bounds are made so large that they do not limit the
  // text.
  const QRect bounds(0, 0, wordWrap_ && width > 0 ? width : 100000, 100000);
  return metrics.boundingRect(bounds, TextFlags(), text()).size();
}

QSize TCheckBox95::sizeHint() const {
  const QSize content = ContentSize(wordWrap_ && width() > 0 ? width() - IndicatorSpace() : 0);
  if (likeButton_) {
    QStyleOptionButton option;
    option.initFrom(this);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
  }
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  return QSize(IndicatorSpace() + content.width() + 2, std::max(indicator, content.height()) + 2);
}

int TCheckBox95::heightForWidth(int width) const {
  const QSize content = ContentSize(width - IndicatorSpace());
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  // With a 13-pixel indicator and 30-pixel content this gives 32, or 38 for the button look.
  return std::max(indicator, content.height()) + (likeButton_ ? 8 : 2);
}

// A plain QCheckBox reacts only on its indicator and label; here the empty space counts too.
bool TCheckBox95::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TCheckBox95::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  QRect content = rect();
  if (likeButton_) {
    // The option comes filled in for a check box. Its on and off states are cleared so that the
    // bevel gets a button's: sunken while checked or pressed, else raised.
    option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    option.state |= isChecked() || isDown() ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  } else {
    QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // For height 40 and a 13-pixel indicator this is 1 at the top, 26 at the bottom and 13 in the
    // centre.
    const int top = verAlignment_ == vaTop      ? 1
                    : verAlignment_ == vaBottom ? height() - indicator.height() - 1
                                                : (height() - indicator.height()) / 2;
    indicator.moveTop(top);
    QStyleOptionButton mark = option;
    mark.rect = indicator;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, mark);
    // Moves only the left edge, leaving the content the rest of the width.
    content.setLeft(IndicatorSpace());
  }
  const int flags = TextFlags();
  if (pictureKind_ != TPictureKind::None)
    style()->drawItemPixmap(&painter, content, flags, CurrentPixmap());
  else
    style()->drawItemText(&painter, content, flags, palette(), isEnabled(), text(),
                          likeButton_ ? QPalette::ButtonText : QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = content;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

}  // namespace workbench
