# Settings store over the registry (Qt-free).
target_sources(workbench_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MyIniFile.cpp)
korvex_add_test(NAME workbench_settings_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MyIniFileTest.cpp LIBS workbench_core)
