# User preferences over the settings store (Qt-free).
target_sources(workbench_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp)
korvex_add_test(NAME workbench_preferences_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PreferencesTest.cpp LIBS workbench_core)
