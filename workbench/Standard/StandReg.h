#pragma once
// Registration list of the six standard kinds: (dialog, generator, parameter set) triples
// in the order sine, meander, ramp, exponent, noise, sine with changing amplitude, all
// with the one dialog class TStandartDlg.
//
//   bool failed;
//   TClassList list = GetStandardGeneratorClasses(failed);   // 18 entries, failed = false
//   if (!failed) RegisterGenerators(list);
//
// StandartDlgClass() is the core's reference to the dialog class: a metaclass named
// "TStandartDlg" without factory; the user interface makes the form of that name.
#include "Reposit/GeneratorsDB.h"

namespace workbench {

const Units::TMetaClass& StandartDlgClass();

TClassList GetStandardGeneratorClasses(bool& failed);

}  // namespace workbench
