# The layering rule's machinery: suite_layer records the rule, suite_layer_uses
# reads a folder's direct uses, and suite_check_layering checks the links of the
# libraries and programs at configure time and writes the rule out for the
# include check (cmake/check_layering.cmake), which runs on every build and as
# the test layering.

# suite_layer(path layer uses...): path (a folder or one file, from the source
# root) forms the layer, which builds on the layers listed.
function(suite_layer path layer)
  set_property(GLOBAL APPEND PROPERTY SUITE_LAYERS ${layer})
  set_property(GLOBAL PROPERTY SUITE_LAYER_PATH_${layer} ${path})
  set_property(GLOBAL PROPERTY SUITE_LAYER_USES_${layer} ${ARGN})
  set_property(GLOBAL PROPERTY SUITE_LAYER_OF_${path} ${layer})
endfunction()

# The layers the folder dir builds on directly.
function(suite_layer_uses out dir)
  get_property(layer GLOBAL PROPERTY SUITE_LAYER_OF_${dir})
  if(NOT layer)
    message(FATAL_ERROR "layering: no layer is declared for ${dir}")
  endif()
  get_property(uses GLOBAL PROPERTY SUITE_LAYER_USES_${layer})
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# The layers below layer, by the transitive closure of the uses.
function(suite_layer_below out layer)
  set(seen)
  get_property(todo GLOBAL PROPERTY SUITE_LAYER_USES_${layer})
  while(todo)
    list(POP_FRONT todo l)
    if(NOT l IN_LIST seen)
      list(APPEND seen ${l})
      get_property(more GLOBAL PROPERTY SUITE_LAYER_USES_${l})
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(suite_check_layering)
  get_property(layers GLOBAL PROPERTY SUITE_LAYERS)
  set(rule "")
  foreach(layer ${layers})
    get_property(path GLOBAL PROPERTY SUITE_LAYER_PATH_${layer})
    suite_layer_below(below ${layer})
    set(allowed ${path})
    foreach(l ${below})
      get_property(p GLOBAL PROPERTY SUITE_LAYER_PATH_${l})
      if(NOT p)
        message(FATAL_ERROR "layering: ${layer} builds on ${l}, which is not declared")
      endif()
      list(APPEND allowed ${p})
    endforeach()
    string(APPEND rule "list(APPEND LAYER_PATHS ${path})\nset(\"LAYER_ALLOWED_${path}\" ${allowed})\n")
    # A library or program links only layers below it. Tests and benchmarks link
    # the toolkit's start-up and test mains besides, and are held to the rule by
    # their includes alone.
    if(TARGET ${layer} AND NOT path MATCHES "^(tests|bench)(/|$)")
      get_target_property(links ${layer} LINK_LIBRARIES)
      foreach(lib ${links})
        if(TARGET ${lib})
          get_target_property(real ${lib} ALIASED_TARGET)
          if(real)
            set(lib ${real})
          endif()
          if(lib IN_LIST layers AND NOT lib IN_LIST below)
            message(FATAL_ERROR "layering: ${layer} (${path}) links ${lib}, which is not below it")
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
  set(rule_file ${CMAKE_BINARY_DIR}/CMakeFiles/layering_rule.cmake)
  file(WRITE ${rule_file} "${rule}")
  set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DRULE=${rule_file} -P
    ${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake)
  add_custom_target(layering ALL COMMAND ${check} COMMENT "Checking the layering of the includes" VERBATIM)
  add_test(NAME layering COMMAND ${check})
endfunction()
