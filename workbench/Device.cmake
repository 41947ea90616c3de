# Generator device layer over Tarvo and BrivelX (Qt-free).
target_sources(workbench_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AFGDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AFGChannelSeam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp)
set(SIGMORA_MODEL_SERIES_BASE 30 CACHE STRING "Model series added to the family digit x 100 in the board's version text")
target_compile_definitions(workbench_core PUBLIC SIGMORA_MODEL_SERIES_BASE=${SIGMORA_MODEL_SERIES_BASE})
target_link_libraries(workbench_core PUBLIC Tarvo)
if(TARGET BrivelX)
  target_sources(workbench_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BrivelXBoard.cpp)
  target_link_libraries(workbench_core PUBLIC BrivelX)
else()
  target_include_directories(workbench_core PUBLIC ${CMAKE_SOURCE_DIR}/hwif/include)
endif()

korvex_add_test(NAME workbench_device_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AFGDeviceTest.cpp
  LIBS workbench_core workbench_testing)
