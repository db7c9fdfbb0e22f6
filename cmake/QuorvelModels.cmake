# Building the game's models, animations and collision meshes at build time
# with the project's own writers (amfWrite, aafWrite;
# TavoEngine/gfx/tavoModelFile.h; colmeshWrite,
# TavoEngine/world/tavoCollisionMeshTool.h).
#
# quorvel_models(<out var> <generated root>)
#
# Every description below data/modelSrc/ becomes the file the game loads,
# under <generated root>/data/obj/ with the same relative path:
#   <path>.amfdesc  ->  data/obj/<path>.amf    (amfWrite)
#   <path>.aafdesc  ->  data/obj/<path>.aaf    (aafWrite)
#   <path>.coldesc  ->  data/obj/<path>.col    (colmeshWrite)
#   <path>.txt      ->  data/obj/<path>.txt    (an animation set, copied)
# except that descriptions under data/modelSrc/meshes/ go to data/meshes/
# and those under data/modelSrc/animation/ to data/animation/ (where models
# and animations named without a folder are loaded from, such as the craft
# definitions' meshes and animations).
# A file is remade when its description or its writer changes; the writers
# compute the same bytes from the same text on every run.
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list
# (the packing must be set up in the same folder).
function(quorvel_models outVar generatedRoot)
  set(src ${PROJECT_SOURCE_DIR}/data/modelSrc)
  file(GLOB_RECURSE descriptions CONFIGURE_DEPENDS
       ${src}/*.amfdesc ${src}/*.aafdesc ${src}/*.coldesc ${src}/*.txt)
  set(outputs)
  foreach(description ${descriptions})
    file(RELATIVE_PATH rel ${src} ${description})
    get_filename_component(ext ${rel} LAST_EXT)
    set(base data/obj)
    if(rel MATCHES "^(meshes|animation)/")
      set(base data)
    endif()
    string(REGEX REPLACE "\\.[^.]*$" "" stem ${rel})
    get_filename_component(folder ${generatedRoot}/${base}/${rel} DIRECTORY)
    if(ext STREQUAL ".amfdesc")
      set(out ${generatedRoot}/${base}/${stem}.amf)
      set(tool amfWrite)
    elseif(ext STREQUAL ".aafdesc")
      set(out ${generatedRoot}/${base}/${stem}.aaf)
      set(tool aafWrite)
    elseif(ext STREQUAL ".coldesc")
      set(out ${generatedRoot}/${base}/${stem}.col)
      set(tool colmeshWrite)
    else()
      set(out ${generatedRoot}/${base}/${rel})
      set(tool "")
    endif()
    if(tool)
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${tool} ${description} ${out}
        DEPENDS ${tool} ${description}
        COMMENT "Writing ${rel}"
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${description} ${out}
        DEPENDS ${description}
        VERBATIM)
    endif()
    list(APPEND outputs ${out})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
