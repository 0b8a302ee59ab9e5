function(corvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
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
