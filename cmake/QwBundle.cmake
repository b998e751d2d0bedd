# Lays a program out as a bundle folder, as the platform does:
#   build/bundles/<BUNDLE>/Contents/{Info.plist, MacOS/<program>, Resources/...}
#   qw_bundle(<program target> BUNDLE <Name.xpc|Name.app> INFO <Info.plist> RESOURCES <dir> [GENERATED <files...>])
# Every file of RESOURCES (sub-folders included) is copied; GENERATED files (made by the build)
# are copied into Resources/ as well.
function(qw_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;INFO;RESOURCES" "GENERATED" ${ARGN})
  set(contents ${QW_BUNDLE_ROOT}/${ARG_BUNDLE}/Contents)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${contents}/MacOS)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE ${ARG_RESOURCES} ${ARG_RESOURCES}/*)
  set(outputs ${contents}/Info.plist)
  add_custom_command(OUTPUT ${contents}/Info.plist
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_INFO} ${contents}/Info.plist
    DEPENDS ${ARG_INFO})
  foreach(rel ${resources})
    add_custom_command(OUTPUT ${contents}/Resources/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_RESOURCES}/${rel} ${contents}/Resources/${rel}
      DEPENDS ${ARG_RESOURCES}/${rel})
    list(APPEND outputs ${contents}/Resources/${rel})
  endforeach()
  foreach(file ${ARG_GENERATED})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${contents}/Resources/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${contents}/Resources/${name}
      DEPENDS ${file})
    list(APPEND outputs ${contents}/Resources/${name})
  endforeach()
  add_custom_target(${target}_bundle ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_bundle)
endfunction()
