# Writing the game's string tables at build time with the project's own
# converter (stringTables): every file below data/Local is authored as UTF-8
# text and becomes the UTF-16 big-endian file with a byte-order mark that
# the game reads, at the same path below the generated root:
#   data/Local/uberSymbols.txt  ->  <generated root>/data/Local/uberSymbols.txt
# A file is remade when it or the converter changes.
#
# quorvel_string_tables(<out var> <generated root>)
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list
# (the source folder itself is excluded from the pack).
function(quorvel_string_tables outVar generatedRoot)
  set(src ${PROJECT_SOURCE_DIR}/data/Local)
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${src}/*.txt)
  set(outputs)
  foreach(table ${tables})
    file(RELATIVE_PATH rel ${src} ${table})
    set(out ${generatedRoot}/data/Local/${rel})
    get_filename_component(folder ${out} DIRECTORY)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND $<TARGET_FILE:stringTables> ${table} ${out}
      DEPENDS stringTables ${table}
      COMMENT "Writing string table ${rel}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
