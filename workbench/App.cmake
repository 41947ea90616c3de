# The program Sigmora2: its forms (workbench_ui, Qt Widgets) over workbench_core.
# Pieces that add forms to workbench_ui sort after this one.
add_library(workbench_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MyBaseDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplashForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupSeams.cpp)
target_include_directories(workbench_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(workbench_ui PUBLIC workbench_core korvex_qtplatform Qt6::Widgets)
set_target_properties(workbench_ui PROPERTIES AUTOMOC ON)

add_executable(Sigmora2 ${CMAKE_CURRENT_LIST_DIR}/Sigmora2.cpp)
target_link_libraries(Sigmora2 PRIVATE workbench_ui)

korvex_add_test(NAME workbench_forms_tests LABEL workbench QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MyBaseDlgTest.cpp
  LIBS workbench_ui)
add_executable(workbench_board_holder ${CMAKE_CURRENT_LIST_DIR}/tests/BoardHolder.cpp)
target_link_libraries(workbench_board_holder PRIVATE BrivelX)
set_target_properties(workbench_board_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_executable(workbench_app_helper ${CMAKE_CURRENT_LIST_DIR}/tests/AppHelper.cpp)
target_link_libraries(workbench_app_helper PRIVATE workbench_ui)
set_target_properties(workbench_app_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
korvex_add_test(NAME workbench_startup_tests LABEL workbench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/StartupProcessTest.cpp
  LIBS korvex_registry korvex_msgbox)
add_dependencies(workbench_startup_tests Sigmora2 workbench_board_holder workbench_app_helper)
target_compile_definitions(workbench_startup_tests PRIVATE
  SIGMORA2_PROGRAM="$<TARGET_FILE:Sigmora2>"
  BOARD_HOLDER_PROGRAM="$<TARGET_FILE:workbench_board_holder>"
  APP_HELPER_PROGRAM="$<TARGET_FILE:workbench_app_helper>")
