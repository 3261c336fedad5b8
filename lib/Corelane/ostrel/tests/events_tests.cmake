add_library(ostrel_event_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/message_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_renderer.cpp)
target_link_libraries(ostrel_event_test_support PUBLIC ostrel)

vexo_add_test(ostrel_events_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
  LIBS ostrel ostrel_event_test_support testkit)

vexo_add_test(ostrel_gfx_thread_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_thread_test.cpp
  LIBS ostrel ostrel_event_test_support testkit)

vexo_add_test(ostrel_task_thread_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_thread_test.cpp
  LIBS ostrel ostrel_event_test_support testkit)
