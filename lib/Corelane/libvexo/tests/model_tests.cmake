vexo_add_test(vexo_model_test LABEL foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp LIBS vexo testkit)
