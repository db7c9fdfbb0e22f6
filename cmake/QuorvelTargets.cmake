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
# The engine and game libraries call each other in both directions and
# register console commands from static initialisers, so programs never link
# them one by one: they link quorvel_all (below), which takes every library
# whole. DEPS therefore names only outside libraries.
function(quorvel_library target)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${Q_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_STATIC_LIBS ${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${Q_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_INTERFACE_LIBS ${target})
  endif()
endfunction()

# quorvel_finish_libraries()
# Called once every library exists: quorvel_all links them all whole.
function(quorvel_finish_libraries)
  get_property(libs GLOBAL PROPERTY QUORVEL_STATIC_LIBS)
  get_property(empty GLOBAL PROPERTY QUORVEL_INTERFACE_LIBS)
  add_library(quorvel_all INTERFACE)
  target_include_directories(quorvel_all INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(quorvel_all INTERFACE ${empty})
  if(libs)
    target_link_libraries(quorvel_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs}>")
  endif()
endfunction()

# quorvel_program(<target> <sources...>)
# A thin program over the libraries.
function(quorvel_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE quorvel_all)
endfunction()

# quorvel_test(<target> DIR <folder> [LOCK <resource>] [DEPS <extra libraries...>])
# One test program from the .cpp files of one test folder; its cases are
# registered with CTest one by one.
function(quorvel_test target)
  cmake_parse_arguments(Q "" "DIR;LOCK" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE quorvel_all ${Q_DEPS} dep::gtest_main dep::gtest Threads::Threads)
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
