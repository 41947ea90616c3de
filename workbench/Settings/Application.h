#pragma once
// The application's title: the caption of its message boxes.
#include <string>

namespace workbench {

// "Sigmora2" until the start-up sets "Генератор сигналов".
std::string ApplicationTitle();
void SetApplicationTitle(std::string title);

}  // namespace workbench
