# vondrel_module_include_root(<target> <module>)
# Sources include the project's headers as "<module>/<area>/<file>.h". Each
# module gets an include folder of its own in the build tree that holds one
# link, named after the module, to the module's sources; only <target> and
# what links it see that folder. So a module sees itself and the modules it
# links, and an include that climbs to a module above does not compile.
function(vondrel_module_include_root target module)
  set(root ${PROJECT_BINARY_DIR}/include/${module})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${module} ${root}/${module} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
