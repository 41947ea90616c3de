// Test plug-in: a box shown from another module of the process.
#include "korvex/MessageBox.h"

extern "C" int ShowFromPlugin() {
  return static_cast<int>(korvex::ShowMessageBox("from the plug-in", "Plug-in",
                                                 korvex::MbButtons::YesNo));
}
