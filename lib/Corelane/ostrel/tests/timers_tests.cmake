vexo_add_test(ostrel_timers_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/active_timers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_ring.cpp
  LIBS ostrel testkit)
# The active set is internal to the library.
target_include_directories(ostrel_timers_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
