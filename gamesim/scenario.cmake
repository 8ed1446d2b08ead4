# The simulated game's scenario parsing: portable, so both the win32 game and the native tests build it.
add_library(gamesim_scenario STATIC ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp)
