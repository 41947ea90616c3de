#pragma once
// TAligner: a container that aligns child controls to its edges or to the rest of
// its area, within its client rectangle inset by four offsets.
//
//   SetOffsetLeft/Top/Right/Bottom(n)   change the inset and realign (default 0)
//   SetChildAlign(child, align)         child: a child of the aligner. alTop/alBottom
//       keep the child's height, alLeft/alRight its width, alClient fills what is
//       left; alNone releases it. Children of one edge stand in the order they were
//       aligned, the first outermost (aligning again moves a child to the end).
// Hidden children take no room. At run time the aligner paints nothing of its own.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace workbench {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TAligner : public QWidget {
  Q_OBJECT
 public:
  explicit TAligner(QWidget* parent = nullptr);

  int OffsetLeft() const { return offsetLeft_; }
  int OffsetTop() const { return offsetTop_; }
  int OffsetRight() const { return offsetRight_; }
  int OffsetBottom() const { return offsetBottom_; }
  void SetOffsetLeft(int offset) { SetOffset(offsetLeft_, offset); }
  void SetOffsetTop(int offset) { SetOffset(offsetTop_, offset); }
  void SetOffsetRight(int offset) { SetOffset(offsetRight_, offset); }
  void SetOffsetBottom(int offset) { SetOffset(offsetBottom_, offset); }

  void SetChildAlign(QWidget* child, TAlign align);
  TAlign ChildAlign(const QWidget* child) const;
  // The client rectangle less the offsets.
  QRect AlignRect() const;
  void Realign();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> child;
    TAlign align;
  };
  void SetOffset(int& field, int offset);

  std::vector<Entry> aligned_;
  int offsetLeft_ = 0;
  int offsetTop_ = 0;
  int offsetRight_ = 0;
  int offsetBottom_ = 0;
};

}  // namespace workbench
