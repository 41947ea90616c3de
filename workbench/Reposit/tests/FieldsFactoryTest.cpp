/*
 * Checks that the field factory hands out one shared field and reconfigures it for the requested
 * mode, sub-mode and variant. A table of expected settings drives the main test, and the same
 * comparison helper serves the others. Those pin down what an unknown mode, an unknown variant or
 * a refused sub-mode leaves as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "Reposit/FieldsFactory.h"
#include "Reposit/ModulationTables.h"
#include "Units/Exceptions.h"

using namespace workbench;

namespace {

// The first three members are the request, the rest the settings expected after it. Variant 0 rows
// describe an amplitude-like field, variant 1 rows a level.
struct PresetCase {
  uint8_t mode, subMode, variant;
  const char* caption;
  const char* units;
  double min, max, value, increment;
};

// In mode 4 each sub-mode's maximum is 1/32 of the one before (25000, 781.25, ...) and the value
// is a quarter of it. In mode 5 the maximum halves from 180, an amplitude starts at a fifth of it
// (36 of 180) and a level at 0.
const PresetCase PresetCases[] = {
    {0, 0, 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {0, 0, 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {1, 3, 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {1, 3, 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {2, 1, 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {2, 1, 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {3, 0, 0, "Выходное напряжение канала А", "%", 0, 100, 50, 0.1},
    {3, 0, 1, "Уровень", "%", -100, 100, 0, 0.1},
    {3, 1, 0, "Выходное напряжение канала А", "%", 0, 100, 50, 0.1},
    {3, 1, 1, "Уровень", "%", 0, 100, 50, 0.1},
    {3, 2, 1, "Уровень", "%", 0, 100, 50, 0.1},
    {3, 3, 1, "Уровень", "%", 0, 100, 50, 0.1},
    {4, 0, 0, "Амплитуда", "kГц", 0, 25000, 6250, 0.0001},
    {4, 0, 1, "Уровень", "kГц", 0, 25000, 6250, 0.0001},
    {4, 1, 0, "Амплитуда", "kГц", 0, 781.25, 195.3125, 0.0001},
    {4, 1, 1, "Уровень", "kГц", 0, 781.25, 195.3125, 0.0001},
    {4, 2, 0, "Амплитуда", "kГц", 0, 24.4140625, 6.103515625, 0.0001},
    {4, 2, 1, "Уровень", "kГц", 0, 24.4140625, 6.103515625, 0.0001},
    {4, 3, 0, "Амплитуда", "kГц", 0, 0.762939453125, 0.19073486328125, 0.0001},
    {4, 3, 1, "Уровень", "kГц", 0, 0.762939453125, 0.19073486328125, 0.0001},
    {5, 0, 0, "Амплитуда", "°", 0, 180, 36, 0.1},
    {5, 0, 1, "Уровень", "°", -180, 180, 0, 0.1},
    {5, 1, 0, "Амплитуда", "°", 0, 90, 18, 0.1},
    {5, 1, 1, "Уровень", "°", -90, 90, 0, 0.1},
    {5, 2, 0, "Амплитуда", "°", 0, 45, 9, 0.1},
    {5, 2, 1, "Уровень", "°", -45, 45, 0, 0.1},
    {5, 3, 0, "Амплитуда", "°", 0, 22.5, 4.5, 0.1},
    {5, 3, 1, "Уровень", "°", -22.5, 22.5, 0, 0.1},
};

// Compares settings only; the mode, sub-mode and variant in the case are not looked at, so a row
// can also describe a field that kept its earlier state.
void ExpectField(const TDoubleField& f, const PresetCase& c) {
  EXPECT_EQ(f.Name(), c.caption);
  EXPECT_EQ(f.Units(), c.units);
  EXPECT_DOUBLE_EQ(f.Min(), c.min);
  EXPECT_DOUBLE_EQ(f.Max(), c.max);
  EXPECT_DOUBLE_EQ(f.Value(), c.value);
  EXPECT_DOUBLE_EQ(f.Increment(), c.increment);
}

}  // namespace

TEST(FieldsFactory, PresetOfEveryModeSubModeAndVariant) {
  TFieldsFactory factory;
  // Each case after one of a very different kind, so that nothing is left over.
  const PresetCase& contrast = PresetCases[20];
  for (const PresetCase& c : PresetCases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " sub " << int(c.subMode) << " variant "
                                    << int(c.variant));
    // The field goes through degrees with the other variant, then through kГц, before the case is
    // requested. A setting the factory forgot to write would keep one of those values and fail the
    // comparison.
    factory.GetField(contrast.mode, contrast.subMode, 1 - c.variant);
    factory.GetField(4, 0, c.variant);
    ExpectField(factory.GetField(c.mode, c.subMode, c.variant), c);
  }
}

// Since the address is the same, a reference from an earlier request shows the settings of the
// latest one. Callers cannot hold two differently configured fields from one factory.
TEST(FieldsFactory, EveryRequestReturnsTheSameFieldReconfigured) {
  TFieldsFactory factory;
  TDoubleField* first = &factory.GetField(5, 1, 1);
  TDoubleField* second = &factory.GetField(0, 0, 0);
  EXPECT_EQ(first, second);
  ExpectField(*second, PresetCases[0]);
  EXPECT_EQ(&GlobalFieldsFactory(), &GlobalFieldsFactory());
}

TEST(FieldsFactory, UnknownModeOrVariantSetsOnlyWhatItMust) {
  TFieldsFactory factory;
  factory.GetField(5, 1, 1);  // -90..90, value 0, "Уровень", "°"
  // Mode 6 changes nothing, so the settings of the mode 5 request must still be there. The
  // reference f also sees the later request, as it is the same field.
  TDoubleField& f = factory.GetField(6, 0, 0);
  ExpectField(f, {5, 1, 1, "Уровень", "°", -90, 90, 0, 0.1});

  // Variant 2: the common settings of mode 0 only; Min and the caption stay.
  factory.GetField(2, 0, 2);
  EXPECT_EQ(f.Name(), "Уровень");
  EXPECT_EQ(f.Units(), "Вольт");
  EXPECT_DOUBLE_EQ(f.Min(), -90);
  EXPECT_DOUBLE_EQ(f.Max(), 10);
  EXPECT_DOUBLE_EQ(f.Increment(), 0.0001);
}

// SubModeCount is the first index past the tables and 255 the largest a uint8_t can hold. The mode
// 6 request afterwards serves as a read of the field without changing it.
TEST(FieldsFactory, SubModeBeyondTheTablesIsRefusedBeforeAnythingChanges) {
  TFieldsFactory factory;
  for (uint8_t mode : {4, 5}) {
    factory.GetField(0, 0, 0);
    EXPECT_THROW(factory.GetField(mode, SubModeCount, 0), Units::EAssertionFailed);
    EXPECT_THROW(factory.GetField(mode, 255, 1), Units::EAssertionFailed);
    ExpectField(factory.GetField(6, 0, 0), PresetCases[0]);
  }
  // Below the modulation modes the sub-mode indexes nothing.
  ExpectField(factory.GetField(1, 200, 0), PresetCases[0]);
}
