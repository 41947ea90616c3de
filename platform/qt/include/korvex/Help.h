#pragma once
// The help service: help buttons, help actions and forms ask for a help context
// of the program's help file. A bound viewer maps the context to a page and shows
// it; with none bound (there is no help viewer on this system) nothing is shown.
//
//   SetHelpFile("kv31.chm")          the file the contexts belong to (empty: none)
//   ShowHelpContext(3007)            true when a viewer showed a page
//   SetHelpViewer(viewer)            binds a viewer, returns the previous one
//   HelpRecorder rec; rec.Contexts() a test records every context asked for
// User-interface thread only.
#include <functional>
#include <string>
#include <vector>

namespace korvex {

struct HelpRequest {
  std::string file;
  int context = 0;
};

// Shows the page of a request; false when it has none.
using HelpViewer = std::function<bool(const HelpRequest&)>;

void SetHelpFile(const std::string& file);
std::string HelpFile();
HelpViewer SetHelpViewer(HelpViewer viewer);
bool ShowHelpContext(int context);

// Binds itself as the viewer while alive and records each context; shows nothing.
class HelpRecorder {
 public:
  HelpRecorder();
  ~HelpRecorder();
  HelpRecorder(const HelpRecorder&) = delete;
  HelpRecorder& operator=(const HelpRecorder&) = delete;
  const std::vector<int>& Contexts() const { return contexts_; }

 private:
  std::vector<int> contexts_;
  HelpViewer previous_;
};

}  // namespace korvex
