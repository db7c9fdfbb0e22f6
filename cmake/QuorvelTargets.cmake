# Helpers that give every source folder one static library, every test
# folder one test program and every tool a thin program over the libraries.
#
# Sources are globbed (with CONFIGURE_DEPENDS) so that adding a file to a
# folder needs no edit here.

include(GoogleTest)

# quorvel_library(<target> DEPS <outside libraries...>)
# Builds the .cpp files of the current folder (not sub-folders) into a static
# library. Folders with no sources yet become interface libraries.
#
# The engine is below the game: engine libraries (folders under TavoEngine/)
# call only each other, the game libraries call the engine and each other.
# Libraries register console commands and other names from static
# initialisers, and the libraries of one layer call each other in both
# directions, so programs never link them one by one: an engine-only program
# links tavo_engine (every engine library whole), the game program and the
# tools link quorvel_all (the engine and every game library whole). DEPS
# therefore names only outside libraries; scripts/check-layers keeps game
# libraries off the engine's link lines.
function(quorvel_library target)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/TavoEngine/" at)
  if(at EQUAL 0)
    set(layer ENGINE)
  else()
    set(layer GAME)
  endif()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    # The engine and the game are optimised as a release is (-O3; the build
    # type's -O2 is for the test programs and tools' own code): more
    # inlining and loop work in the tick. The floating-point options hold,
    # so every float result is the same bits as at -O2.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${Q_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_${layer}_STATIC_LIBS ${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${Q_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_${layer}_INTERFACE_LIBS ${target})
  endif()
endfunction()

# quorvel_finish_libraries()
# Called once every library exists: tavo_engine links the engine libraries
# whole, quorvel_all the engine and the game libraries.
function(quorvel_finish_libraries)
  foreach(layer ENGINE GAME)
    get_property(libs_${layer} GLOBAL PROPERTY QUORVEL_${layer}_STATIC_LIBS)
    get_property(empty_${layer} GLOBAL PROPERTY QUORVEL_${layer}_INTERFACE_LIBS)
  endforeach()
  add_library(tavo_engine INTERFACE)
  target_include_directories(tavo_engine INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tavo_engine INTERFACE ${empty_ENGINE})
  if(libs_ENGINE)
    target_link_libraries(tavo_engine INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs_ENGINE}>")
  endif()
  add_library(quorvel_all INTERFACE)
  target_link_libraries(quorvel_all INTERFACE tavo_engine ${empty_GAME})
  if(libs_GAME)
    target_link_libraries(quorvel_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs_GAME}>")
  endif()
endfunction()

# quorvel_program(<target> <sources...>)
# A thin program over the libraries.
function(quorvel_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE quorvel_all)
endfunction()

# quorvel_test(<target> DIR <folder> [ENGINE] [SPLIT_WINDOWS] [LOCK <resource>] [DEPS <extra libraries...>])
# One test program from the .cpp files of one test folder; its cases are
# registered with CTest one by one. An ENGINE test program links the engine
# libraries only (tavo_engine); the others link the game too. Every process
# of a test program gets a settings folder of its own
# (tests/support/processSettingsFolder.cpp), so cases run side by side.
function(quorvel_test target)
  cmake_parse_arguments(Q "ENGINE;SPLIT_WINDOWS" "DIR;LOCK" "DEPS;SOURCES" ${ARGN})
  if(Q_SOURCES)
    set(srcs ${Q_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp)
  endif()
  if(Q_SPLIT_WINDOWS)
    # Test files that open desktop windows start a private X server per
    # process (a display number of its own) and go into a program of their
    # own; its cases run side by side like every other's.
    set(window_srcs "")
    foreach(src ${srcs})
      file(STRINGS ${src} hits REGEX "#include \"tests/support/(privateDisplay|programWindowTest|glWindowTest)\\.h\"")
      if(hits)
        list(APPEND window_srcs ${src})
      endif()
    endforeach()
    if(window_srcs)
      list(REMOVE_ITEM srcs ${window_srcs})
      set(pass_engine "")
      if(Q_ENGINE)
        set(pass_engine ENGINE)
      endif()
      quorvel_test(${target}_windows DIR ${Q_DIR} ${pass_engine} DEPS ${Q_DEPS} SOURCES ${window_srcs})
    endif()
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/processSettingsFolder.cpp)
  if(Q_ENGINE)
    set(layer tavo_engine)
  else()
    set(layer quorvel_all)
  endif()
  target_link_libraries(${target} PRIVATE ${layer} ${Q_DEPS} dep::gtest_main dep::gtest Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUORVEL_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}.work)
  file(MAKE_DIRECTORY ${work})
  set(props ENVIRONMENT "XDG_CONFIG_HOME=${work}/xdg")
  if(Q_LOCK)
    # Cases that share one outside resource (such as a private X server
    # started per test process) never run at the same time.
    list(APPEND props RESOURCE_LOCK ${Q_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${work}
    PROPERTIES ${props})
endfunction()
