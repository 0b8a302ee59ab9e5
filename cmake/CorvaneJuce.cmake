# JUCE's module targets are INTERFACE libraries: their sources would compile into every
# target that links them. Build them once into one static library and re-export what
# a consumer needs (include path, module definitions, system libraries).
set(CORVANE_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra)

set(CORVANE_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<$<CONFIG:Debug>:DEBUG=1>
    $<$<CONFIG:Debug>:_DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
foreach(module IN LISTS CORVANE_JUCE_MODULES)
    list(APPEND CORVANE_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

add_library(corvane_juce STATIC)
foreach(module IN LISTS CORVANE_JUCE_MODULES)
    target_link_libraries(corvane_juce PRIVATE juce::${module})
endforeach()
target_compile_definitions(corvane_juce PUBLIC ${CORVANE_JUCE_DEFINITIONS})
target_include_directories(corvane_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_link_libraries(corvane_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB CURL::libcurl Threads::Threads ${CMAKE_DL_LIBS})
set_target_properties(corvane_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE's own sources are not ours to warn about.
target_compile_options(corvane_juce PRIVATE -w)
