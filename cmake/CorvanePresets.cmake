# The built-in presets of the three effects: for each a settings file and a thumbnail,
# written by tools/presets (corvane_presettool) and kept in resources/presets.
set(CORVANE_PRESET_FILES)
foreach(prefix "B W" "Corvane" "Infrared")
    foreach(n RANGE 1 20)
        if(n LESS 10)
            set(n "0${n}")
        endif()
        list(APPEND CORVANE_PRESET_FILES
            "${CMAKE_SOURCE_DIR}/resources/presets/${prefix} ${n}.jpg"
            "${CMAKE_SOURCE_DIR}/resources/presets/${prefix} ${n}.pre")
    endforeach()
endforeach()

juce_add_binary_data(corvane_presets
    NAMESPACE CorvanePresets
    HEADER_NAME CorvanePresets.h
    SOURCES ${CORVANE_PRESET_FILES})
set_target_properties(corvane_presets PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 100)

# The framework's rule regenerates the data only when the list of files changes; new
# contents of the same files must regenerate it too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_corvane_presets/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${CORVANE_PRESET_FILES})

# The tool that writes them: the settings from its table of looks, the thumbnails
# rendered from resources/presets/source-photo.png by the effects themselves.
function(corvane_add_preset_tool)
    add_executable(corvane_presettool ${CMAKE_SOURCE_DIR}/tools/presets/PresetTool.cpp)
    target_link_libraries(corvane_presettool PRIVATE corvane_effects)
    corvane_warnings(corvane_presettool)
endfunction()
