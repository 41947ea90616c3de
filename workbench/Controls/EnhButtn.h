#pragma once
// TCheckBox95: a check box with the system button styles: horizontal and vertical
// alignment of its text, word wrap, a push-button look, and a picture (a bitmap or
// an icon) shown in place of the text.
//
//   SetHorAlignment(haLeft|haCenter|haRight)   default haLeft
//   SetVerAlignment(vaTop|vaCenter|vaBottom)   default vaCenter
//   SetLikeButton(b)   a toggle button that stays down while checked
//   SetWordWrap(b)     the text wraps within the control's width
//   SetBitmap(p) / SetIcon(i) / ClearPicture()
// Each setter of a changed value rebuilds the control (WindowStyle() is the style it
// asked for, Recreations() counts the rebuilds); a new picture of the kind shown
// already is only drawn again. The whole control takes clicks.
#include <QCheckBox>
#include <QIcon>
#include <QPixmap>

namespace workbench {

enum THorizontalAlignment { haLeft, haCenter, haRight };
enum TVerticalAlignment { vaTop, vaCenter, vaBottom };

class TCheckBox95 : public QCheckBox {
  Q_OBJECT
 public:
  enum : unsigned {
    bsMultiLine = 1u << 0,
    bsPushLike = 1u << 1,
    bsLeft = 1u << 2,
    bsCenter = 1u << 3,
    bsRight = 1u << 4,
    bsTop = 1u << 5,
    bsVCenter = 1u << 6,
    bsBottom = 1u << 7,
    bsBitmap = 1u << 8,
    bsIcon = 1u << 9,
  };
  enum class TPictureKind { None, Bitmap, Icon };

  explicit TCheckBox95(QWidget* parent = nullptr);
  explicit TCheckBox95(const QString& text, QWidget* parent = nullptr);

  THorizontalAlignment HorAlignment() const { return horAlignment_; }
  void SetHorAlignment(THorizontalAlignment alignment);
  TVerticalAlignment VerAlignment() const { return verAlignment_; }
  void SetVerAlignment(TVerticalAlignment alignment);
  bool LikeButton() const { return likeButton_; }
  void SetLikeButton(bool likeButton);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);

  TPictureKind PictureKind() const { return pictureKind_; }
  void SetBitmap(const QPixmap& bitmap);
  void SetIcon(const QIcon& icon);
  void ClearPicture();

  unsigned WindowStyle() const { return style_; }
  int Recreations() const { return recreations_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return wordWrap_; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  unsigned StyleBits() const;
  void RecreateWnd();
  void PictureChanged();
  QPixmap CurrentPixmap() const;
  int TextFlags() const;
  // The indicator's width and the gap after it (0 for the button look).
  int IndicatorSpace() const;
  QSize ContentSize(int width) const;

  THorizontalAlignment horAlignment_ = haLeft;
  TVerticalAlignment verAlignment_ = vaCenter;
  bool likeButton_ = false;
  bool wordWrap_ = false;
  TPictureKind pictureKind_ = TPictureKind::None;
  QPixmap bitmap_;
  QIcon icon_;
  unsigned style_ = 0;
  int recreations_ = 0;
};

}  // namespace workbench
