# Every fuzz target built with the ordinary compiler into one program that replays
# the target's seed corpus (tests/fuzz/corpus/<target>/), one test per target, each
# with a temporary folder that must be empty afterwards.
file(GLOB CORVANE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Fuzz.cpp)
set(declarations "")
set(entries "")
foreach(source IN LISTS CORVANE_FUZZ_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS
        "LLVMFuzzerTestOneInput=${name}_run;LLVMFuzzerInitialize=${name}_initialize")
    string(APPEND declarations
        "extern \"C\" int ${name}_run (const uint8_t*, size_t);\n"
        "extern \"C\" int ${name}_initialize (int*, char***) __attribute__ ((weak));\n")
    string(APPEND entries "    { \"${name}\", ${name}_run, ${name}_initialize },\n")
endforeach()

set(generated ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay/FuzzTargets.h)
file(CONFIGURE OUTPUT ${generated} CONTENT "#pragma once
#include <cstddef>
#include <cstdint>
${declarations}
struct FuzzTarget
{
    const char* name;
    int (*run) (const uint8_t*, size_t);
    int (*initialize) (int*, char***);
};

const FuzzTarget fuzzTargets[] = {
${entries}};
")

add_executable(corvane_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp ${CORVANE_FUZZ_SOURCES})
target_include_directories(corvane_fuzz_replay PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay)
target_link_libraries(corvane_fuzz_replay PRIVATE corvane corvane_testsupport)
corvane_warnings(corvane_fuzz_replay)

foreach(source IN LISTS CORVANE_FUZZ_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_test(NAME fuzz_replay.${name}
             COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:corvane_fuzz_replay> -DTARGET=${name}
                     -DCORPUS=${CMAKE_CURRENT_LIST_DIR}/corpus/${name}
                     -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/fuzz_scratch/${name}
                     -P ${CMAKE_CURRENT_LIST_DIR}/ReplayInScratch.cmake)
    set_tests_properties(fuzz_replay.${name} PROPERTIES
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../support/lsan.supp" TIMEOUT 300)
endforeach()
