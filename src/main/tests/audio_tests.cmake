vexo_add_test(port_audio_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_conversion_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/audio_device_test.cpp
  LIBS varkon testkit SDL2::SDL2)
