#pragma once
// A growable buffer of TComplex items (a TData with 8-byte items); streaming,
// resizing and zero-filling are those of TData. Items(i) asserts i < Count.
#include "Dsp/Complex.h"
#include "Units/BaseData.h"

namespace workbench {

class TComplexData : public Units::TData {
  KORVEX_CLASS(TComplexData)
 public:
  TComplexData() : Units::TData(sizeof(TComplex)) {}
  TComplex* Items(int32_t i) { return static_cast<TComplex*>(ItemPtr(i)); }
  const TComplex* Items(int32_t i) const { return static_cast<const TComplex*>(ItemPtr(i)); }
};

}  // namespace workbench
