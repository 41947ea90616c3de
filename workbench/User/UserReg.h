#pragma once
// Registration list of the user formula kind: the triple (TUserGeneratorDlg,
// TUserGenerator, TUserParams), registered after the standard shapes.
//
//   bool failed;
//   TClassList list = GetUserGeneratorClasses(failed);   // 3 entries, failed = false
//   if (!failed) RegisterGenerators(list);
//
// UserGeneratorDlgClass() is the core's reference to the dialog class: a metaclass named
// "TUserGeneratorDlg" without factory; the user interface makes the form of that name.
#include "Reposit/GeneratorsDB.h"

namespace workbench {

const Units::TMetaClass& UserGeneratorDlgClass();

TClassList GetUserGeneratorClasses(bool& failed);

}  // namespace workbench
