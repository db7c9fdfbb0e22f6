# cmake -DIN=<source.glsl> -DOUT=<file> -DVARIANT=<n> -P shaderVariant.cmake
# Copies a GLSL source with "#define SHADER_VARIANT <n>" after its first
# line (the #version line, which must come first).
file(READ ${IN} text)
string(FIND "${text}" "\n" eol)
if(eol LESS 0)
  message(FATAL_ERROR "${IN}: no #version line")
endif()
string(SUBSTRING "${text}" 0 ${eol} first)
if(NOT first MATCHES "^#version ")
  message(FATAL_ERROR "${IN}: the first line is not #version")
endif()
math(EXPR restAt "${eol} + 1")
string(SUBSTRING "${text}" ${restAt} -1 rest)
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT}.tmp "${first}\n#define SHADER_VARIANT ${VARIANT}\n#line 2\n${rest}")
file(RENAME ${OUT}.tmp ${OUT})
