# Run after the program is linked: copies its debug information to
# <out>/.build-id/<first two hex digits>/<the rest>.debug, where debuggers look it up by
# the program's build ID. Arguments: -D program=... -D readelf=... -D objcopy=... -D out=...
execute_process(COMMAND ${readelf} -nW ${program} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${program} has no build ID")
endif()
file(MAKE_DIRECTORY ${out}/.build-id/${CMAKE_MATCH_1})
execute_process(COMMAND ${objcopy} --only-keep-debug ${program} ${out}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug
                COMMAND_ERROR_IS_FATAL ANY)
