#include "ConverterStandIns.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TDocumentKindStandIn, TFileConverter)
KORVEX_DEFINE_CLASS(TTextKindStandIn, TFileConverter)
KORVEX_DEFINE_CLASS(TAnyKindStandIn, TFileConverter)

}  // namespace workbench
