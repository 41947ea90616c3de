#pragma once
// The start-up and shutdown of Sigmora2.
//
//   RunSigmora2   the whole program: settings store first, then the
//                 application object, the main routine (splash, board, the
//                 thirteen forms, generator registration, message loop) and the
//                 shutdown (device, then forms, then the settings store).
//
// Seams that later units fill (StartupSeams.cpp): the classes and converters
// registered before the main routine, the generator repository and the three
// registration lists.
#include <QApplication>
#include <QString>

namespace workbench {

// Status texts of the splash, in the order they are shown.
inline constexpr const char* StatusInitApplication = "инициализация приложения...";     // 65193
inline constexpr const char* StatusConfiguration = "определение конфигурации КорВекс...";  // 65191
inline constexpr const char* StatusTesting = "тестирование...";                         // 65194
inline constexpr const char* StatusInitForms = "инициализация форм...";                  // 65195
inline constexpr const char* StatusRegistration = "регистрация классов сигналов...";     // 65192

inline constexpr const char* WorkbenchTitle = "Генератор сигналов";

// The application object: an exception that reaches an event handler is shown
// there (its text, the application title, an error icon) and goes no further. It
// installs the wheel guard (WheelGuard.h) for every panel and dialog.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

int RunSigmora2(int argc, char** argv);

// Registration before the main routine: stream classes and file converters; undone
// after the last form.
void RegisterUnitClasses();
void UnRegisterUnitClasses();
// Main routine step 8: the repository and the three lists, in this order. The
// repository goes before the forms, since it owns the generator dialogs.
void CreateGeneratorsDB();
void FreeGeneratorsDB();
void RegisterStandardGenerators();
void RegisterUserGenerators();
void RegisterFreeFormGenerators();

}  // namespace workbench
