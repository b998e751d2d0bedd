# Lays a program out as a bundle folder, as the platform does:
#   build/bundles/<BUNDLE>/Contents/{Info.plist, MacOS/<program>, Resources/...}
#   qw_bundle(<program target> BUNDLE <Name.xpc|Name.app> INFO <Info.plist> RESOURCES <dir> [GENERATED <files...>])
# Every file of RESOURCES (sub-folders included) is copied; GENERATED files (made by the build)
# are copied into Resources/ as well.
function(qw_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;INFO;RESOURCES" "GENERATED" ${ARGN})
  set(contents ${QW_BUNDLE_ROOT}/${ARG_BUNDLE}/Contents)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${contents}/MacOS)
  # Source and destination of every copy, in pairs.
  set(copies ${ARG_INFO} ${contents}/Info.plist)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE ${ARG_RESOURCES} ${ARG_RESOURCES}/*)
  foreach(rel ${resources})
    list(APPEND copies ${ARG_RESOURCES}/${rel} ${contents}/Resources/${rel})
  endforeach()
  foreach(file ${ARG_GENERATED})
    get_filename_component(name ${file} NAME)
    list(APPEND copies ${file} ${contents}/Resources/${name})
  endforeach()
  set(outputs "")
  while(copies)
    list(POP_FRONT copies from to)
    add_custom_command(OUTPUT ${to}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${to}
      DEPENDS ${from})
    list(APPEND outputs ${to})
  endwhile()
  add_custom_target(${target}_bundle ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_bundle)
endfunction()
