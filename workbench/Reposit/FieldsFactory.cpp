/*
 * Turns a mode, sub-mode and variant into the settings of one shared TDoubleField. SetValueAt
 * clamps Value on each real change, so every branch that sets a starting value writes both limits
 * first; otherwise limits left by the previous request could cut it.
 */
#include "Reposit/FieldsFactory.h"

#include "Reposit/ModulationTables.h"

namespace workbench {

namespace {
void Set(TDoubleField& f, int index, double value) { f.SetValueAt(index, Units::TVariant(value)); }
}  // namespace

TDoubleField& TFieldsFactory::GetField(uint8_t mode, uint8_t subMode, uint8_t variant) {
  TDoubleField& f = field_;
  if (mode == 4 || mode == 5) KORVEX_ASSERT_MSG(subMode < SubModeCount, "Invalid sub-mode");
  switch (mode) {
    case 0:
    case 1:
    case 2:
      Set(f, TBaseField::MaxIndex, 10);
      Set(f, TBaseField::IncrementIndex, 0.0001);
      f.SetUnits(VoltUnits);
      if (variant == 0) {
        Set(f, TBaseField::MinIndex, 0);
        Set(f, TBaseField::ValueIndex, 1);
        f.SetName(AmplitudeCaption);
      } else if (variant == 1) {
        Set(f, TBaseField::MinIndex, -10);
        Set(f, TBaseField::ValueIndex, 0);
        f.SetName(LevelCaption);
      }
      break;
    case 3:
      Set(f, TBaseField::MaxIndex, 100);
      Set(f, TBaseField::IncrementIndex, 0.1);
      f.SetUnits(PercentUnits);
      if (variant == 0) {
        Set(f, TBaseField::MinIndex, 0);
        Set(f, TBaseField::ValueIndex, 50);
        f.SetName(ChannelAVoltageCaption);
      } else if (variant == 1) {
        // Sub-mode 0 is centred, -100 to 100 starting at 0; the others run from 0 to 100 and start
        // at 50.
        Set(f, TBaseField::MinIndex, subMode == 0 ? -100 : 0);
        Set(f, TBaseField::ValueIndex, subMode == 0 ? 0 : 50);
        f.SetName(LevelCaption);
      }
      break;
    case 4:
      Set(f, TBaseField::MinIndex, 0);
      Set(f, TBaseField::MaxIndex, FMDeviationTable[subMode] / 1000);
      // A quarter of the upper limit: a table entry of 100000 would give a limit of 100 and a
      // start of 25.
      Set(f, TBaseField::ValueIndex, FMDeviationTable[subMode] / 4 / 1000);
      Set(f, TBaseField::IncrementIndex, 0.0001);
      f.SetUnits(KilohertzUnits);
      if (variant == 0) f.SetName(AmplitudeCaption);
      if (variant == 1) f.SetName(LevelCaption);
      break;
    case 5:
      Set(f, TBaseField::MaxIndex, PMRangeTable[subMode] / 2);
      Set(f, TBaseField::IncrementIndex, 0.1);
      f.SetUnits(DegreeSignUnits);
      if (variant == 0) {
        Set(f, TBaseField::MinIndex, 0);
        // A fifth of the upper limit, which is half the entry: 360 would give 180 and 36.
        Set(f, TBaseField::ValueIndex, PMRangeTable[subMode] / 10);
        f.SetName(AmplitudeCaption);
      } else if (variant == 1) {
        // Reads back the limit stored above, so MaxIndex has to be set first.
        Set(f, TBaseField::MinIndex, -f.Max());
        Set(f, TBaseField::ValueIndex, 0);
        f.SetName(LevelCaption);
      }
      break;
    default:
      break;
  }
  return f;
}

TFieldsFactory& GlobalFieldsFactory() {
  static TFieldsFactory factory;
  return factory;
}

}  // namespace workbench
