/*
 * Lists the standard shapes for registration as consecutive triples that share one dialog
 * metaclass, so each generator must stay next to the parameter set it casts to.
 */
#include "Standard/StandReg.h"

#include "Standard/StandGen.h"
#include "Standard/StandParams.h"

namespace workbench {

const Units::TMetaClass& StandartDlgClass() {
  // A function-local static gives every call the same address, so all triples point to one
  // metaclass object.
  static const Units::TMetaClass meta("TStandartDlg", &IGeneratorDialog::StaticClass(), nullptr);
  return meta;
}

TClassList GetStandardGeneratorClasses(bool& failed) {
  failed = false;
  const Units::TMetaClass& dlg = StandartDlgClass();
  return {
      &dlg, &TSineGenerator::StaticClass(),        &TSineParams::StaticClass(),
      &dlg, &TPulseGenerator::StaticClass(),       &TPulseParams::StaticClass(),
      &dlg, &TRampGenerator::StaticClass(),        &TRampParams::StaticClass(),
      &dlg, &TExpGenerator::StaticClass(),         &TExpParams::StaticClass(),
      &dlg, &TGaussGenerator::StaticClass(),       &TGaussParams::StaticClass(),
      &dlg, &TLoweredSineGenerator::StaticClass(), &TLoweredSineParams::StaticClass(),
  };
}

}  // namespace workbench
