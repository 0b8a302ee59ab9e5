# Compiled-in pictures. The interface artwork (drawn by tools/artwork/make_artwork.py)
# is one module looked up through SxResourceCatalog; the application icon and the
# sandbox entitlements kept for another platform's packaging are the framework-kind
# resources answered by BinaryData::getNamedResource. The entitlements file's name only
# has to hash to the key the packaging looks up (0x5D4C04C9); keep its CRLF line ends.
file(GLOB CORVANE_ARTWORK_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/artwork/*.png
    ${CMAKE_SOURCE_DIR}/resources/artwork/*.jpg)
list(SORT CORVANE_ARTWORK_FILES)
juce_add_binary_data(corvane_artwork
    NAMESPACE CorvaneArtwork
    HEADER_NAME CorvaneArtwork.h
    SOURCES ${CORVANE_ARTWORK_FILES})
juce_add_binary_data(corvane_binarydata SOURCES
    ${CMAKE_SOURCE_DIR}/resources/icon.png
    ${CMAKE_SOURCE_DIR}/resources/Entitlements_cmedfvl.plist)
set_target_properties(corvane_artwork corvane_binarydata PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Hundreds of small generated files: compiled in batches, they cost a few compiler runs.
set_target_properties(corvane_artwork PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 100)

# The content pack beside the program, written by our own pack builder.
function(corvane_add_content_pack program)
    add_executable(corvane_packtool ${CMAKE_SOURCE_DIR}/tools/packtool/PackTool.cpp)
    target_link_libraries(corvane_packtool PRIVATE corvane_effects corvane_library_filters)
    corvane_warnings(corvane_packtool)

    set(pack ${CMAKE_BINARY_DIR}/CorvaneBW.bin)
    add_custom_command(OUTPUT ${pack}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:corvane_packtool> ${pack} 1
        DEPENDS corvane_packtool
        COMMENT "Building the content pack"
        VERBATIM)
    add_custom_target(corvane_content_pack ALL DEPENDS ${pack})
    add_dependencies(${program} corvane_content_pack)
endfunction()

# Lets a test suite read the pack that the build wrote.
function(corvane_use_content_pack target)
    target_compile_definitions(${target} PRIVATE CORVANE_BUILT_CONTENT_PACK="${CMAKE_BINARY_DIR}/CorvaneBW.bin")
    add_dependencies(${target} corvane_content_pack)
endfunction()
