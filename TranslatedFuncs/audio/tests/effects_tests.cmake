vexo_add_test(audio_effects_sequence_test LABEL gamelib
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/effects_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects_new_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects_params_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects_pull_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequence_reader_test.cpp
  LIBS audio_test_support game testkit)
