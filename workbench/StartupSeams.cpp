#include "Startup.h"

namespace workbench {

// Filled as the repository, the generators and the converters arrive.
void RegisterUnitClasses() {}
void CreateGeneratorsDB() {}
void RegisterStandardGenerators() {}
void RegisterUserGenerators() {}
void RegisterFreeFormGenerators() {}

}  // namespace workbench
