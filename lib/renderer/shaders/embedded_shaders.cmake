# The shader build path: source (HLSL or GLSL) -> glslc -> spirv-opt with the module's own
# passes -> spirv-val -> checked by the renderer's parser and embedded as word arrays.
# A failing step fails the build; no compiled module is kept in the source tree.
find_program(GLSLC glslc REQUIRED)
find_program(SPIRV_OPT spirv-opt REQUIRED)
find_program(SPIRV_VAL spirv-val REQUIRED)
find_program(SPIRV_AS spirv-as REQUIRED)
find_program(SPIRV_DIS spirv-dis REQUIRED)
set(LUMORA_RENAME_ENTRY_POINT ${CMAKE_CURRENT_LIST_DIR}/rename_entry_point.cmake)

set(LUMORA_SHADER_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/spirv)
set_property(GLOBAL PROPERTY LUMORA_EMBEDDED_MODULES "")

# lumora_add_shader(<name> SOURCE <file> STAGE <vert|frag|comp> [ENTRY <function>] [FIXED]
#                   [DEFINES <NAME=value...>] PASSES <spirv-opt passes...>)
# An HLSL source is compiled from its ENTRY function; a GLSL source always has `main`, which
# is renamed to ENTRY in the optimised module. A FIXED module goes only to the graphics API,
# never through the renderer's SPIR-V parser, so it may use atomics and barriers.
function(lumora_add_shader name)
  cmake_parse_arguments(ARG "FIXED" "SOURCE;STAGE;ENTRY" "PASSES;DEFINES" ${ARGN})
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY main)
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  get_filename_component(source_folder ${source} DIRECTORY)
  file(GLOB includes CONFIGURE_DEPENDS ${source_folder}/*.glsl)
  set(compiled ${LUMORA_SHADER_FOLDER}/${name}.compiled.spv)
  set(optimized ${LUMORA_SHADER_FOLDER}/${name}.optimized.spv)
  set(module ${LUMORA_SHADER_FOLDER}/${name}.spv)
  set(defines "")
  foreach(define IN LISTS ARG_DEFINES)
    list(APPEND defines -D${define})
  endforeach()
  set(rename "")
  if(NOT ARG_SOURCE MATCHES "\\.hlsl$" AND NOT ARG_ENTRY STREQUAL "main")
    set(text ${LUMORA_SHADER_FOLDER}/${name}.spvasm)
    set(rename
      COMMAND ${SPIRV_DIS} ${optimized} -o ${text}
      COMMAND ${CMAKE_COMMAND} -DFILE=${text} -DENTRY=${ARG_ENTRY} -P ${LUMORA_RENAME_ENTRY_POINT}
      COMMAND ${SPIRV_AS} --target-env vulkan1.0 ${text} -o ${optimized})
  endif()
  add_custom_command(
    OUTPUT ${module}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMORA_SHADER_FOLDER}
    COMMAND ${GLSLC} --target-env=vulkan1.0 -fshader-stage=${ARG_STAGE}
            -fentry-point=${ARG_ENTRY} ${defines} ${source} -o ${compiled}
    COMMAND ${SPIRV_OPT} ${ARG_PASSES} ${compiled} -o ${optimized}
    ${rename}
    COMMAND ${SPIRV_VAL} --target-env vulkan1.0 ${optimized}
    COMMAND ${CMAKE_COMMAND} -E copy ${optimized} ${module}
    DEPENDS ${source} ${includes} ${LUMORA_RENAME_ENTRY_POINT}
    COMMENT "Compiling shader ${name}"
    VERBATIM)
  set(entry "${name}=${module}")
  if(ARG_FIXED)
    set(entry "fixed:${entry}")
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMORA_EMBEDDED_MODULES "${entry}")
endfunction()

# lumora_embed_shaders(<target> <folder>): embedded_shaders.hpp and .cpp in <folder>, made by
# <target>, holding every module added so far.
function(lumora_embed_shaders target folder)
  get_property(modules GLOBAL PROPERTY LUMORA_EMBEDDED_MODULES)
  set(files "")
  foreach(entry IN LISTS modules)
    string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
    list(APPEND files ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${folder}/embedded_shaders.hpp ${folder}/embedded_shaders.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND embed_shaders ${folder}/embedded_shaders.hpp ${folder}/embedded_shaders.cpp ${modules}
    DEPENDS embed_shaders ${files}
    COMMENT "Embedding the renderer's shaders"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${folder}/embedded_shaders.hpp ${folder}/embedded_shaders.cpp)
endfunction()
