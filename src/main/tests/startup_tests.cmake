vexo_add_test(port_startup_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_options_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/configs_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/game_entry_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/runtime_callbacks_test.cpp
  LIBS varkon testkit)
