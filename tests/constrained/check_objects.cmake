# Checks the two relocatable objects as a host would link them.
#   cmake -DNM=.. -DREADELF=.. -DSANITIZE=ON|OFF -DCONSCLAUSE=.. -DCONSCLAUSEFUN=.. -P check_objects.cmake

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One relocatable object each.
foreach(obj ${CONSCLAUSE} ${CONSCLAUSEFUN})
  run(header ${READELF} -h ${obj})
  if(NOT header MATCHES "Type:[ \t]+REL ")
    message(FATAL_ERROR "${obj} is not a relocatable object:\n${header}")
  endif()
endforeach()

# consclause.o calls only the host: nothing of the toolkit is left undefined.
run(undefined ${NM} -u -C ${CONSCLAUSE})
if(undefined MATCHES "tavrin")
  message(FATAL_ERROR "${CONSCLAUSE} needs the toolkit:\n${undefined}")
endif()

# consclause.o starts nothing. The sanitizers' own module constructor (in
# .init_array.00099 from gcc, .init_array.1 from clang) is the only start-up
# entry a sanitizer build may add.
run(sections ${READELF} -S -W ${CONSCLAUSE})
string(REGEX MATCHALL "\\.(init_array|ctors)[.0-9]*" starts "${sections}")
foreach(s ${starts})
  if(NOT (SANITIZE AND s MATCHES "^\\.init_array\\.(00099|1)$"))
    message(FATAL_ERROR "${CONSCLAUSE} has the start-up section ${s}")
  endif()
endforeach()

# consclausefun.o initialises no object of its own at start-up: its guard variables
# are those of function-local statics and of the toolkit headers' inline variables.
run(symbols ${NM} -C ${CONSCLAUSEFUN})
string(REGEX MATCHALL "guard variable for [^\n]*" guards "${symbols}")
# A function-local static is named after its function: "f(args)::name".
foreach(g ${guards})
  string(REPLACE "(anonymous namespace)" "" g "${g}")
  if(NOT (g MATCHES "\\)::" OR g MATCHES "^guard variable for tavrin::"))
    message(FATAL_ERROR "${CONSCLAUSEFUN} initialises at start-up: ${g}")
  endif()
endforeach()

# Nor does it hold a namespace-scope object of its own, initialised or not.
string(REGEX MATCHALL "[0-9a-f]+ [bBdDrR] [^\n]*ConsClauseFun::[^\n]*" objects "${symbols}")
foreach(o ${objects})
  string(REPLACE "(anonymous namespace)" "" o "${o}")
  if(NOT o MATCHES "\\)::")
    message(FATAL_ERROR "${CONSCLAUSEFUN} holds the object ${o}")
  endif()
endforeach()
