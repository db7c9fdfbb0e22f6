# Packing folders into pack files at build time with the project's own pack
# tool (tpkpack).
#
# quorvel_pack(<output> <root> [FOLDERS <path>...] [EXCLUDE <name>...]
#              [TARGET <name>])
#
# Packs every file below root/<path> for each FOLDERS path (the whole root
# when none is given) into <output>, with member paths relative to <root>
# ("data/gameScripts/boot.txt" for root = the source tree, FOLDERS data).
# Names beginning with '.' are always skipped; EXCLUDE names more file or
# folder names to skip (e.g. CMakeLists.txt). The pack is rebuilt when a file
# below the folders changes, appears or goes away (the file list is globbed
# with CONFIGURE_DEPENDS) and when the pack tool changes.
#
# A target (TARGET, or pack_<output name without extension>) builds the pack
# as part of ALL; a test that needs the pack adds a dependency on it:
#
#   quorvel_pack(${CMAKE_CURRENT_BINARY_DIR}/fixture.tpk
#                ${PROJECT_SOURCE_DIR}/tests/fixtures/files/mini TARGET pack_mini)
#   add_dependencies(test_TavoEngine_files pack_mini)
function(quorvel_pack output root)
  cmake_parse_arguments(Q "" "TARGET" "FOLDERS;EXCLUDE" ${ARGN})
  if(NOT Q_TARGET)
    get_filename_component(stem ${output} NAME_WE)
    set(Q_TARGET pack_${stem})
  endif()

  set(globs)
  if(Q_FOLDERS)
    foreach(folder ${Q_FOLDERS})
      list(APPEND globs ${root}/${folder}/*)
    endforeach()
  else()
    list(APPEND globs ${root}/*)
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  # Mirror the tool's skipping so edits to skipped files cause no rebuild.
  set(inputs)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${root} ${f})
    string(REPLACE "/" ";" parts "${rel}")
    set(skip FALSE)
    foreach(part ${parts})
      string(SUBSTRING "${part}" 0 1 first)
      if(first STREQUAL "." OR part IN_LIST Q_EXCLUDE)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND inputs ${f})
    endif()
  endforeach()

  set(excludeArgs)
  foreach(x ${Q_EXCLUDE})
    list(APPEND excludeArgs --exclude ${x})
  endforeach()

  get_filename_component(name ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND $<TARGET_FILE:tpkpack> create ${output} ${root} ${Q_FOLDERS} ${excludeArgs}
    DEPENDS tpkpack ${inputs}
    COMMENT "Packing ${name}"
    VERBATIM)
  add_custom_target(${Q_TARGET} ALL DEPENDS ${output})
endfunction()
