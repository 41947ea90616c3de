/*
 * Registers the complex buffer class with TData as its base.
 */
#include "Dsp/ComplexData.h"

namespace workbench {
KORVEX_DEFINE_CLASS(TComplexData, Units::TData)
}
