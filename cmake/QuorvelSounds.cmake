# Generating the game's sounds at build time with the project's own sound
# generator (sndGen; tools/sndGen/sndDescription.h for the descriptions).
#
# quorvel_sounds(<out var> <generated root>)
#
# Every description data/sounds/soundSrc/<path>.sdesc becomes
# <generated root>/data/sounds/<path>, written as RIFF WAVE or Ogg Vorbis by
# the extension in <path>:
#   soundSrc/WAV/Proj_HitSmall.wav.sdesc   ->  data/sounds/WAV/Proj_HitSmall.wav
#   soundSrc/WAV/FortDestroyed1.ogg.sdesc  ->  data/sounds/WAV/FortDestroyed1.ogg
#   soundSrc/music/MatchTheme.ogg.sdesc    ->  data/sounds/music/MatchTheme.ogg
# A file is remade when its description or the generator changes; the
# generator writes the same bytes from the same text on every run.
#
# <out var> receives the generated paths, for quorvel_pack's GENERATED list
# (the packing must be set up in the same folder).
function(quorvel_sounds outVar generatedRoot)
  set(src ${PROJECT_SOURCE_DIR}/data/sounds/soundSrc)
  file(GLOB_RECURSE descriptions CONFIGURE_DEPENDS ${src}/*.sdesc)
  set(outputs)
  foreach(description ${descriptions})
    file(RELATIVE_PATH rel ${src} ${description})
    string(REGEX REPLACE "\\.sdesc$" "" target ${rel})
    if(NOT target MATCHES "\\.(wav|ogg)$")
      message(FATAL_ERROR "quorvel_sounds: ${rel} names neither a .wav nor an .ogg file")
    endif()
    set(out ${generatedRoot}/data/sounds/${target})
    get_filename_component(folder ${out} DIRECTORY)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND sndGen ${description} ${out}
      DEPENDS sndGen ${description}
      COMMENT "Writing sound ${target}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${outVar} ${outputs} PARENT_SCOPE)
endfunction()
