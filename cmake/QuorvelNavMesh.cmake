# Building the maps' navigation meshes at build time with the project's own
# builder (navmeshBuild, TavoEngine/world/tavoNavBuild.h).
#
# quorvel_navmeshes(<out var> <generated root> MAPS <map>... KINDS <n>...
#                   [GEOMETRY <stem>])
#
# A map (named as it is loaded, "Simple.lvl") has its navigation geometry
# in data/navData/src/<name without extension>.obj; with GEOMETRY every map
# of the call takes data/navData/src/<stem>.obj instead (a map that imports
# another whole, such as "ArenaAI.lvl" importing "Arena.lvl", walks the
# same ground, and the meshes are looked up by the loaded map's name).
# For every kind n the geometry is built with the settings
# data/gameScripts/NavMesh<n>.txt into
# <generated root>/data/navData/<map><n>.nmesh, the path the navigation
# layer loads the map's mesh n from. A mesh is rebuilt when its geometry,
# its settings or the builder changes. The builder computes the same bytes
# from the same input on every run, so an unchanged map packs the same.
#
# <out var> receives the mesh paths, for quorvel_pack's GENERATED list
# (the packing must be set up in the same folder, since it depends on the
# build commands made here):
#
#   quorvel_navmeshes(nav_meshes ${PROJECT_BINARY_DIR}/generated
#                     MAPS Simple.lvl KINDS 0 1)
#   quorvel_pack(... GENERATED ${PROJECT_BINARY_DIR}/generated ${nav_meshes})
function(quorvel_navmeshes outVar generatedRoot)
  cmake_parse_arguments(Q "" "GEOMETRY" "MAPS;KINDS" ${ARGN})
  if(NOT Q_MAPS OR NOT Q_KINDS)
    message(FATAL_ERROR "quorvel_navmeshes: MAPS and KINDS are both needed")
  endif()
  set(meshes)
  set(folder ${generatedRoot}/data/navData)
  foreach(map ${Q_MAPS})
    get_filename_component(stem ${map} NAME_WLE)
    if(Q_GEOMETRY)
      set(stem ${Q_GEOMETRY})
    endif()
    set(geometry ${PROJECT_SOURCE_DIR}/data/navData/src/${stem}.obj)
    if(NOT EXISTS ${geometry})
      message(FATAL_ERROR "quorvel_navmeshes: ${map} has no navigation geometry ${geometry}")
    endif()
    foreach(kind ${Q_KINDS})
      set(settings ${PROJECT_SOURCE_DIR}/data/gameScripts/NavMesh${kind}.txt)
      set(mesh ${folder}/${map}${kind}.nmesh)
      add_custom_command(
        OUTPUT ${mesh}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND navmeshBuild ${settings} ${geometry} ${mesh}
        DEPENDS navmeshBuild ${settings} ${geometry}
        COMMENT "Building navigation mesh ${map}${kind}.nmesh"
        VERBATIM)
      list(APPEND meshes ${mesh})
    endforeach()
  endforeach()
  set(${outVar} ${meshes} PARENT_SCOPE)
endfunction()
