/*
 * Supplies the single class triple that registers the user kind; its dialog metaclass is built on
 * the first call and shared afterwards.
 */
#include "User/UserReg.h"

#include "User/UserGen.h"
#include "User/UserParams.h"

namespace workbench {

const Units::TMetaClass& UserGeneratorDlgClass() {
  static const Units::TMetaClass meta("TUserGeneratorDlg", &IGeneratorDialog::StaticClass(), nullptr);
  return meta;
}

TClassList GetUserGeneratorClasses(bool& failed) {
  failed = false;
  return {&UserGeneratorDlgClass(), &TUserGenerator::StaticClass(), &TUserParams::StaticClass()};
}

}  // namespace workbench
