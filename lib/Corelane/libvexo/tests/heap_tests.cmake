vexo_add_test(vexo_heap_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/heap_allocator_test.cpp ${CMAKE_CURRENT_LIST_DIR}/heap_test.cpp
  LIBS vexo testkit)
