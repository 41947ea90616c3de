/*
 * Stacks a stretching bevel over a right-aligned button row and wires both buttons straight to
 * accept() and reject(), so exec() in a derived dialog returns the user's choice.
 */
#include "OKBottomDlg.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>

namespace workbench {

TOKBottomDlg::TOKBottomDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      bevel_(new QFrame(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  bevel_->setObjectName(QStringLiteral("Bevel1"));
  bevel_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bevel_, 1);
  layout->addLayout(buttons);
  // SetFixedSize ties the dialog to the layout's size hint: it grows with whatever a derived class
  // later puts into the bevel, and the user cannot drag it to another size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace workbench
