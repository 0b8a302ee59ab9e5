# Replays one target's seeds with a temporary folder of its own, and fails when the
# target leaves anything behind there.
#   cmake -DREPLAY=<program> -DTARGET=<name> -DCORPUS=<folder> -DSCRATCH=<folder> -P ReplayInScratch.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${SCRATCH} ${REPLAY} ${TARGET} ${CORPUS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} failed: ${result}")
endif()
file(GLOB left ${SCRATCH}/*)
if(left)
    message(FATAL_ERROR "${TARGET} left files in the temporary folder: ${left}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
