vexo_add_test(vexo_hooks_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hooks_test.cpp ${CMAKE_CURRENT_LIST_DIR}/hook_exports_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook_probe.cpp
  LIBS vexo testkit)
