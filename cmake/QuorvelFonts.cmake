# Generating the game's bitmap fonts at build time with the project's own
# font generator (fontGen; tools/fontGen/fontGen.h for the descriptions)
# from the TrueType faces of Debian's fonts-dejavu-core (scripts/deps
# installs it).
#
# quorvel_fonts(<out var> <generated root>)
#
# Every description data/fontSrc/<name>.fnt.fdesc becomes the font file
# <generated root>/data/obj/fonts/<name>.fnt and its page <name>_0.dds
# beside it, where the font loader and the texture cache find them:
#   fontSrc/Roboto.fnt.fdesc  ->  data/obj/fonts/Roboto.fnt, data/obj/fonts/Roboto_0.dds
# A font is remade when its description, its face or the generator
# changes; the generator writes the same bytes from the same inputs.
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list
# (the packing must be set up in the same folder).
set(QUORVEL_FONT_FACES /usr/share/fonts/truetype/dejavu CACHE PATH
    "Folder of the TrueType faces the game's fonts are made from")
if(NOT EXISTS ${QUORVEL_FONT_FACES}/DejaVuSans.ttf)
  message(FATAL_ERROR "The DejaVu faces are missing from ${QUORVEL_FONT_FACES}: "
                      "install Debian's fonts-dejavu-core (bash scripts/deps)")
endif()

function(quorvel_fonts outVar generatedRoot)
  set(src ${PROJECT_SOURCE_DIR}/data/fontSrc)
  file(GLOB descriptions CONFIGURE_DEPENDS ${src}/*.fdesc)
  set(folder ${generatedRoot}/data/obj/fonts)
  set(outputs)
  foreach(description ${descriptions})
    get_filename_component(leaf ${description} NAME)
    if(NOT leaf MATCHES "^([A-Za-z0-9_-]+)\\.fnt\\.fdesc$")
      message(FATAL_ERROR "quorvel_fonts: ${leaf} names no .fnt file")
    endif()
    set(name ${CMAKE_MATCH_1})
    # The face the description names, so a changed face remakes the font.
    file(STRINGS ${description} faceLines REGEX "^[ \t]*face[ \t]")
    set(faceFiles)
    foreach(line ${faceLines})
      string(REGEX REPLACE "^[ \t]*face[ \t]+([^ \t/]+).*$" "\\1" face "${line}")
      list(APPEND faceFiles ${QUORVEL_FONT_FACES}/${face})
    endforeach()
    set(font ${folder}/${name}.fnt)
    set(page ${folder}/${name}_0.dds)
    add_custom_command(
      OUTPUT ${font} ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND fontGen ${description} ${QUORVEL_FONT_FACES} ${font}
      DEPENDS fontGen ${description} ${faceFiles}
      COMMENT "Writing font ${name}.fnt"
      VERBATIM)
    list(APPEND outputs ${font} ${page})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
