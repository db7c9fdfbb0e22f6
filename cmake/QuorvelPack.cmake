# Packing folders into pack files at build time with the project's own pack
# tool (tpkpack).
#
# quorvel_pack(<output> <root> [FOLDERS <path>...] [EXCLUDE <name>...]
#              [SOURCE_EXCLUDE <name>...]
#              [TARGET <name>] [GENERATED <generated root> <file>...])
#
# Packs every file below root/<path> for each FOLDERS path (the whole root
# when none is given; a path may also name a single file) into <output>,
# with member paths relative to <root> ("data/gameScripts/boot.txt" for
# root = the source tree, FOLDERS data). Names beginning with '.' are always
# skipped; EXCLUDE names more file or folder names to skip (e.g.
# CMakeLists.txt). SOURCE_EXCLUDE skips names among the source files only:
# a folder whose files the build writes afresh at the same paths (the
# string tables of data/Local) keeps its generated files. The pack is rebuilt when a file below the folders
# changes, appears or goes away (the file list is globbed with
# CONFIGURE_DEPENDS) and when the pack tool changes.
#
# GENERATED adds files the build makes (outputs of build commands set up in
# the same folder, e.g. quorvel_navmeshes): the first value is their root,
# the rest the files, and their member paths are relative to that root
# (<generated root>/data/navData/x.nmesh packs as "data/navData/x.nmesh"). A
# generated file may not stand where a source file does. The pack is then
# made from a staging folder in the build tree (<name>.stage beside the
# calling folder's build files), filled afresh with copies of the source
# files and the generated ones at every pack build, so the source tree
# never holds build output; the pack is rebuilt when a generated file
# changes too.
#
# A target (TARGET, or pack_<output name without extension>) builds the pack
# as part of ALL; a test that needs the pack adds a dependency on it:
#
#   quorvel_pack(${CMAKE_CURRENT_BINARY_DIR}/fixture.tpk
#                ${PROJECT_SOURCE_DIR}/tests/fixtures/files/mini TARGET pack_mini)
#   add_dependencies(test_TavoEngine_files pack_mini)
function(quorvel_pack output root)
  cmake_parse_arguments(Q "" "TARGET" "FOLDERS;EXCLUDE;SOURCE_EXCLUDE;GENERATED" ${ARGN})
  if(NOT Q_GENERATED)
    list(APPEND Q_EXCLUDE ${Q_SOURCE_EXCLUDE})
  endif()
  if(NOT Q_TARGET)
    get_filename_component(stem ${output} NAME_WE)
    set(Q_TARGET pack_${stem})
  endif()

  set(globs)
  set(files)
  if(Q_FOLDERS)
    foreach(folder ${Q_FOLDERS})
      if(EXISTS ${root}/${folder} AND NOT IS_DIRECTORY ${root}/${folder})
        list(APPEND files ${root}/${folder})
      else()
        list(APPEND globs ${root}/${folder}/*)
      endif()
    endforeach()
  else()
    list(APPEND globs ${root}/*)
  endif()
  if(globs)
    file(GLOB_RECURSE globbed CONFIGURE_DEPENDS ${globs})
    list(APPEND files ${globbed})
  endif()
  # Mirror the tool's skipping so edits to skipped files cause no rebuild.
  set(inputs)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${root} ${f})
    string(REPLACE "/" ";" parts "${rel}")
    set(skip FALSE)
    foreach(part ${parts})
      string(SUBSTRING "${part}" 0 1 first)
      if(first STREQUAL "." OR part IN_LIST Q_EXCLUDE OR part IN_LIST Q_SOURCE_EXCLUDE)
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
  if(NOT Q_GENERATED)
    add_custom_command(
      OUTPUT ${output}
      COMMAND tpkpack create ${output} ${root} ${Q_FOLDERS} ${excludeArgs}
      DEPENDS tpkpack ${inputs}
      COMMENT "Packing ${name}"
      VERBATIM)
    add_custom_target(${Q_TARGET} ALL DEPENDS ${output})
    return()
  endif()

  # Staged: every source input and every generated file is copied to its
  # member path below the stage, one copy command per folder.
  list(POP_FRONT Q_GENERATED generatedRoot)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${name}.stage)
  set(sourceMembers)
  set(folders)
  foreach(f ${inputs})
    file(RELATIVE_PATH rel ${root} ${f})
    list(APPEND sourceMembers ${rel})
    get_filename_component(dir "${rel}" DIRECTORY)
    if(dir STREQUAL "")
      set(dir .)
    endif()
    list(APPEND folders "${dir}")
    string(MD5 group "${dir}")
    list(APPEND in_${group} ${f})
  endforeach()
  foreach(f ${Q_GENERATED})
    file(RELATIVE_PATH rel ${generatedRoot} ${f})
    if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
      message(FATAL_ERROR "quorvel_pack: ${f} is not below ${generatedRoot}")
    endif()
    if(rel IN_LIST sourceMembers)
      message(FATAL_ERROR "quorvel_pack: generated ${rel} would replace the source file of that name")
    endif()
    get_filename_component(dir "${rel}" DIRECTORY)
    if(dir STREQUAL "")
      set(dir .)
    endif()
    list(APPEND folders "${dir}")
    string(MD5 group "${dir}")
    list(APPEND in_${group} ${f})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(copies)
  foreach(dir ${folders})
    string(MD5 group "${dir}")
    list(REMOVE_DUPLICATES in_${group})
    list(APPEND copies
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${in_${group}} ${stage}/${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    ${copies}
    COMMAND tpkpack create ${output} ${stage} ${excludeArgs}
    DEPENDS tpkpack ${inputs} ${Q_GENERATED}
    COMMENT "Packing ${name}"
    VERBATIM)
  add_custom_target(${Q_TARGET} ALL DEPENDS ${output})
endfunction()
