#pragma once
// THelpSystem: the workbench's help object over its help file. A context is shown
// from the file when the file and a viewer for it exist; otherwise nothing visible
// happens. Every context asked for is kept (tests read them).
//
//   HelpSystem = new THelpSystem(HelpFileName);   // the main window's creation
//   ShowHelpContext(3007);                         // a dialog's help button
#include <QString>
#include <vector>

namespace workbench {

inline constexpr const char* HelpFileName = "kv31.chm";

class THelpSystem {
 public:
  explicit THelpSystem(QString fileName);

  const QString& FileName() const { return fileName_; }
  void ShowContext(int context);
  const std::vector<int>& Requests() const { return requests_; }

 private:
  QString fileName_;
  std::vector<int> requests_;
};

inline THelpSystem* HelpSystem = nullptr;

// The application's help for a context: through HelpSystem when it exists.
void ShowHelpContext(int context);

}  // namespace workbench
