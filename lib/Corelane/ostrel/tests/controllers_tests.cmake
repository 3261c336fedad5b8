vexo_add_test(ostrel_controllers_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controllers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controller_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_ring.cpp
  LIBS ostrel testkit)
