#pragma once
// TDeviceParamsDlg: the device parameters panel. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TDeviceParamsDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TDeviceParamsDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("DeviceParamsDlg"), parent) {
    FormCreate();
  }
};

inline TDeviceParamsDlg* DeviceParamsDlg = nullptr;

}  // namespace workbench
