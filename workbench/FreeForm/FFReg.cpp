/*
 * Supplies the class triple for registering the free-form kind; the dialog's metaclass is a local
 * static, so callers get the same object each time.
 */
#include "FreeForm/FFReg.h"

#include "FreeForm/FFGen.h"
#include "FreeForm/FFParams.h"

namespace workbench {

const Units::TMetaClass& FreeFormGeneratorDlgClass() {
  static const Units::TMetaClass meta(FreeFormDialogClassName, &IGeneratorDialog::StaticClass(), nullptr);
  return meta;
}

TClassList GetFreeFormGeneratorClasses(bool& failed) {
  failed = false;
  return {&FreeFormGeneratorDlgClass(), &TFreeFormGenerator::StaticClass(), &TFreeFormParams::StaticClass()};
}

}  // namespace workbench
