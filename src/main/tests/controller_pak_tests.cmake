vexo_add_test(port_controller_pak_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_pak_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/controller_pak_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/controller_pak_links_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/controller_pak_fixture.cpp
  LIBS varkon testkit)
