# Generating the game's textures at build time with the project's own
# texture generator (texGen; tools/texGen/texDescription.h for the
# descriptions).
#
# quorvel_textures(<out var> <generated root>)
#
# Every description data/textureSrc/<path>.tdesc becomes the DDS file
# <generated root>/data/<path>; <path> starts with "textures/" (the plain
# texture names) or "obj/" (names with a folder):
#   textureSrc/textures/white.dds.tdesc            ->  data/textures/white.dds
#   textureSrc/obj/effects/MissingTexture.dds.tdesc ->  data/obj/effects/MissingTexture.dds
# A file is remade when its description or the generator changes; the
# generator writes the same bytes from the same text on every run.
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list
# (the packing must be set up in the same folder).
function(quorvel_textures outVar generatedRoot)
  set(src ${PROJECT_SOURCE_DIR}/data/textureSrc)
  file(GLOB_RECURSE descriptions CONFIGURE_DEPENDS ${src}/*.tdesc)
  set(outputs)
  foreach(description ${descriptions})
    file(RELATIVE_PATH rel ${src} ${description})
    string(REGEX REPLACE "\\.tdesc$" "" target ${rel})
    if(NOT target MATCHES "^(textures|obj)/.+\\.dds$")
      message(FATAL_ERROR "quorvel_textures: ${rel} names no .dds file under textures/ or obj/")
    endif()
    set(out ${generatedRoot}/data/${target})
    get_filename_component(folder ${out} DIRECTORY)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND texGen ${description} ${out}
      DEPENDS texGen ${description}
      COMMENT "Writing texture ${target}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
