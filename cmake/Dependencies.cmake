# Every outside library the project uses, found once here and exposed as
# dep:: targets so that folders only link them. All come from Debian's
# packages (see scripts/deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SLEEF REQUIRED IMPORTED_TARGET sleef)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

add_library(dep::zlib ALIAS ZLIB::ZLIB)
add_library(dep_ssl INTERFACE)
target_link_libraries(dep_ssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)
add_library(dep::ssl ALIAS dep_ssl)
add_library(dep::bullet ALIAS PkgConfig::BULLET)
# Bullet's calls to the C library's maths names bind to the program's own
# definitions over the engine's maths library (TavoEngine/core/tavoMathLibC.cpp):
# every program that links Bullet exports those names from its dynamic
# symbol table, where the dynamic linker finds them before the C library's.
foreach(fn sinf cosf sincosf acosf asinf atan2f powf)
  set_property(TARGET PkgConfig::BULLET APPEND PROPERTY
               INTERFACE_LINK_OPTIONS "LINKER:--export-dynamic-symbol=${fn}")
endforeach()
add_library(dep::sleef ALIAS PkgConfig::SLEEF)
add_library(dep::stb ALIAS PkgConfig::STB)
# Debian's civetweb CMake files name a server program that is not packaged,
# so the library is found by hand.
find_path(CIVETWEB_INCLUDE_DIR civetweb.h REQUIRED)
find_library(CIVETWEB_LIBRARY civetweb REQUIRED)
add_library(dep_civetweb INTERFACE)
target_include_directories(dep_civetweb INTERFACE ${CIVETWEB_INCLUDE_DIR})
target_link_libraries(dep_civetweb INTERFACE ${CIVETWEB_LIBRARY} ${CMAKE_DL_LIBS})
add_library(dep::civetweb ALIAS dep_civetweb)

add_library(dep_sdl2 INTERFACE)
if(TARGET SDL2::SDL2)
  target_link_libraries(dep_sdl2 INTERFACE SDL2::SDL2)
else()
  target_include_directories(dep_sdl2 INTERFACE ${SDL2_INCLUDE_DIRS})
  target_link_libraries(dep_sdl2 INTERFACE ${SDL2_LIBRARIES})
endif()
add_library(dep::sdl2 ALIAS dep_sdl2)

# recastnavigation ships no CMake or pkg-config files on Debian.
find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(dep_detour INTERFACE)
foreach(lib Detour DetourTileCache DetourCrowd Recast DebugUtils)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  target_link_libraries(dep_detour INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()
target_include_directories(dep_detour INTERFACE ${RECAST_INCLUDE_DIR})
add_library(dep::detour ALIAS dep_detour)

add_library(dep::gtest ALIAS GTest::gtest)
add_library(dep::gtest_main ALIAS GTest::gtest_main)
add_library(dep::benchmark ALIAS benchmark::benchmark)

# The Vorbis encoder and Ogg container, for the sound generator only
# (tools/sndGen); the game itself decodes Ogg Vorbis with stb_vorbis.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_library(dep::vorbisenc ALIAS PkgConfig::VORBISENC)
