vexo_add_test(port_dma_glue_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dma_glue_test.cpp
  LIBS varkon testkit)
