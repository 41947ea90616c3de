# Generator channel: record, transfers, value-to-code scaling and self-calibration (Qt-free).
target_sources(workbench_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AFGChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AFGCalibration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardWait.cpp)

korvex_add_test(NAME workbench_channel_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ChannelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ChannelCalibrationTest.cpp
  LIBS workbench_core workbench_testing)
