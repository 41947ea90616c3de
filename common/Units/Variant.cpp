/*
 * Reads a tagged number as either numeric type and compares two of them, going through double when
 * the types differ, which holds every int32 exactly.
 */
#include "Units/Variant.h"

#include <cmath>

#include "Units/Exceptions.h"

namespace Units {

double TVariant::AsDouble() const {
  switch (type_) {
    case VarInteger: return int_;
    case VarDouble: return double_;
    default: return 0.0;
  }
}

int32_t TVariant::AsInt32() const {
  switch (type_) {
    case VarInteger: return int_;
    case VarDouble: {
      double r = std::nearbyint(double_);
      // Tested after rounding: 2147483647.4 passes as 2147483647, while 2147483647.5 rounds to
      // 2147483648 and throws.
      if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
        throw EConvertError("Invalid variant type conversion");
      return static_cast<int32_t>(r);
    }
    default: return 0;
  }
}

bool SameValue(const TVariant& a, const TVariant& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  if (a.Type() == VarInteger && b.Type() == VarInteger) return a.AsInt32() == b.AsInt32();
  return a.AsDouble() == b.AsDouble();
}

}  // namespace Units
