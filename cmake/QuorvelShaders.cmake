# Building the engine's shader set at build time with the project's own
# container writer (shaderContainer; TavoEngine/platform/tavoShaderContainer.h).
#
# quorvel_shaders(<out var> <generated root> [VARIANTS <name>.<n>...])
#
# Every GLSL source data/shaders/glslSrc/<name>.glsl ("vs_..." a vertex,
# "fs_..." a fragment shader) becomes <generated root>/data/shaders/glsl/
# <name>.bin. Each variant <name>.<n> of the list becomes <name>.<n>.bin from
# the same source. Every source is compiled with SHADER_VARIANT defined
# right after its #version line: 0 for the plain file, n for a variant, so
# a lower quality can drop work with #if.
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list.
function(quorvel_shaders outVar generatedRoot)
  cmake_parse_arguments(Q "" "" "VARIANTS" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/data/shaders/glslSrc)
  set(outDir ${generatedRoot}/data/shaders/glsl)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/shaderSrc)
  file(GLOB sources CONFIGURE_DEPENDS ${src}/*.glsl)
  set(builds)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    list(APPEND builds "${name}:0:${name}")
  endforeach()
  foreach(variant ${Q_VARIANTS})
    string(REGEX MATCH "^(.*)\\.([0-9]+)$" ok "${variant}")
    if(NOT ok OR NOT EXISTS ${src}/${CMAKE_MATCH_1}.glsl)
      message(FATAL_ERROR "quorvel_shaders: variant ${variant} has no source")
    endif()
    list(APPEND builds "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}:${variant}")
  endforeach()
  set(outputs)
  foreach(build ${builds})
    string(REPLACE ":" ";" parts "${build}")
    list(GET parts 0 name)
    list(GET parts 1 number)
    list(GET parts 2 outName)
    string(SUBSTRING ${name} 0 2 kind)
    if(NOT kind STREQUAL "vs" AND NOT kind STREQUAL "fs")
      message(FATAL_ERROR "quorvel_shaders: ${name}.glsl is neither vs_ nor fs_")
    endif()
    string(TOLOWER ${outName} lowerName)
    set(out ${outDir}/${lowerName}.bin)
    set(variantSource ${work}/${outName}.glsl)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${src}/${name}.glsl -DOUT=${variantSource} -DVARIANT=${number}
              -P ${PROJECT_SOURCE_DIR}/cmake/shaderVariant.cmake
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
      COMMAND shaderContainer ${kind} ${variantSource} ${out}
      DEPENDS shaderContainer ${src}/${name}.glsl ${PROJECT_SOURCE_DIR}/cmake/shaderVariant.cmake
      COMMENT "Writing shader ${lowerName}.bin"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
