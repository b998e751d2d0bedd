# One stand-in layer of platform/: every src/*.cpp of the folder in one static library,
# include/ public, and one test program per tests/*_test.cpp.
#   qw_platform_layer(<name> [DEPS <libraries it uses publicly>] [PRIVATE <libraries>]
#                     [TEST_LIBS <further libraries of its tests>])
function(qw_platform_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  set(target qw_platform_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  qw_add_gtests(platform_${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBS ${target} ${ARG_TEST_LIBS})
endfunction()
