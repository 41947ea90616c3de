# The Qt-free share of the program: settings store, preferences, application title.
target_sources(workbench_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MyIniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp)
target_include_directories(workbench_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
korvex_add_test(NAME workbench_settings_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MyIniFileTest.cpp LIBS workbench_core)
korvex_add_test(NAME workbench_preferences_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PreferencesTest.cpp LIBS workbench_core workbench_testing)
