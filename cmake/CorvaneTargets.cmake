# The fuzz build is the clang build: there too our code stays free of warnings.
if(CORVANE_FUZZ)
    set(corvane_werror_default ON)
else()
    set(corvane_werror_default OFF)
endif()
option(CORVANE_WERROR "Treat warnings in our own code as errors" ${corvane_werror_default})

function(corvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Woverloaded-virtual)
    if(CORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Every .cpp below the given top-level folders; new files are picked up at build time.
function(corvane_glob_sources out_var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# One static library per layer, made only when its folders hold sources. Sources
# include headers as "folder/Name.h"; a layer's include root (in the build folder)
# links only its own folders, and it sees only the roots of the layers it links, so
# an include that reaches up to a higher layer does not compile.
#   DIRS    the layer's source folders
#   EXCLUDE a regular expression of sources left out
#   LAYERS  lower layers it uses (those that exist)
#   LIBS    other libraries it uses
function(corvane_add_layer name)
    cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;LAYERS;LIBS" ${ARGN})
    corvane_glob_sources(sources ${ARG_DIRS})
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT sources)
        return()
    endif()

    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    foreach(dir IN LISTS ARG_DIRS)
        if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
            get_filename_component(parent ${root}/${dir} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
        endif()
    endforeach()

    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    foreach(layer IN LISTS ARG_LAYERS)
        if(TARGET ${layer})
            target_link_libraries(${name} PUBLIC ${layer})
        endif()
    endforeach()
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    corvane_warnings(${name})
    corvane_precompile_framework(${name})
    set_property(GLOBAL APPEND PROPERTY CORVANE_LAYER_LIBRARIES ${name})
endfunction()

# The framework's headers, compiled once and reused by every target of ours.
option(CORVANE_PCH "Precompile the framework's headers" ON)
function(corvane_precompile_framework target)
    # The fuzz build instruments the libraries but not the test suites: one header
    # cannot serve both.
    if(NOT CORVANE_PCH OR CORVANE_FUZZ)
        return()
    endif()
    get_property(donor GLOBAL PROPERTY CORVANE_PCH_DONOR)
    if(NOT donor)
        target_precompile_headers(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_core/juce_core.h$<ANGLE-R>>"
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_events/juce_events.h$<ANGLE-R>>"
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_data_structures/juce_data_structures.h$<ANGLE-R>>"
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_graphics/juce_graphics.h$<ANGLE-R>>"
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_gui_basics/juce_gui_basics.h$<ANGLE-R>>"
            "$<$<COMPILE_LANGUAGE:CXX>:<juce_gui_extra/juce_gui_extra.h$<ANGLE-R>>")
        set_property(GLOBAL PROPERTY CORVANE_PCH_DONOR ${target})
    else()
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
endfunction()
