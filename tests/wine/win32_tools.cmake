# Windows programs used by the tests under Wine: the figures table (compared with the native one) and the
# window driver that clicks, closes and inspects the real program's windows.
add_executable(figures_table ${PROJECT_SOURCE_DIR}/tests/wine/figures_table.cpp)
target_link_libraries(figures_table PRIVATE program_core platform_win32)

add_executable(window_driver ${PROJECT_SOURCE_DIR}/tests/wine/window_driver.cpp)

add_executable(refresh_check ${PROJECT_SOURCE_DIR}/tests/wine/refresh_check.cpp)
target_link_libraries(refresh_check PRIVATE program_core platform_win32)

add_executable(refresh_bench ${PROJECT_SOURCE_DIR}/tests/wine/refresh_bench.cpp)
target_link_libraries(refresh_bench PRIVATE program_core platform_win32 psapi)
