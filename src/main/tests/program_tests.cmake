# Starts the real program as a child process, headless.
vexo_add_test(port_program_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  LIBS testkit)
target_compile_definitions(port_program_test PRIVATE VEXO_PROGRAM_PATH="$<TARGET_FILE:vexo_program>")
add_dependencies(port_program_test vexo_program)
