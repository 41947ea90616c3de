#pragma once
// A tagged numeric value: empty, 32-bit integer or 8-byte float. Parameter values
// travel between fields, views and parameter sets as TVariant.
//
//   TVariant v = 5;  v = 2.5;  v.Type() -> VarInteger (3) / VarDouble (5) / VarEmpty (0)
//   AsDouble(): empty gives 0.  AsInt32(): a double rounds half to even; a value out of
//   the int32 range or not finite is EConvertError.
//   SameValue(a, b): numeric equality (5 == 5.0); empty equals only empty.
#include <cstdint>

namespace Units {

enum TVarType : uint16_t { VarEmpty = 0, VarInteger = 3, VarDouble = 5 };

class TVariant {
 public:
  TVariant() = default;
  TVariant(int32_t v) : type_(VarInteger), int_(v) {}
  TVariant(double v) : type_(VarDouble), double_(v) {}

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarEmpty; }
  void Clear() { *this = TVariant(); }

  double AsDouble() const;
  int32_t AsInt32() const;

 private:
  TVarType type_ = VarEmpty;
  int32_t int_ = 0;
  double double_ = 0.0;
};

bool SameValue(const TVariant& a, const TVariant& b);

}  // namespace Units
