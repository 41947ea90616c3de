#pragma once
// Registration list of the free-form kind: the triple (TFreeFormGeneratorDlg,
// TFreeFormGenerator, TFreeFormParams), registered last, after the user formula kind.
// The repository gives this dialog no actions.
//
//   bool failed;
//   TClassList list = GetFreeFormGeneratorClasses(failed);   // 3 entries, failed = false
//   if (!failed) RegisterGenerators(list);
//
// FreeFormGeneratorDlgClass() is the core's reference to the dialog class: a metaclass
// named "TFreeFormGeneratorDlg" without factory; the user interface makes the form.
#include "Reposit/GeneratorsDB.h"

namespace workbench {

const Units::TMetaClass& FreeFormGeneratorDlgClass();

TClassList GetFreeFormGeneratorClasses(bool& failed);

}  // namespace workbench
