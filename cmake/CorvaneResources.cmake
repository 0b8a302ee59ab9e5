# Compiled-in pictures. The interface artwork (drawn by tools/artwork/make_artwork.py)
# is one module looked up through SxResourceCatalog; the application icon is the
# framework-kind resource answered by BinaryData::getNamedResource.
file(GLOB CORVANE_ARTWORK_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/artwork/*.png
    ${CMAKE_SOURCE_DIR}/resources/artwork/*.jpg)
list(SORT CORVANE_ARTWORK_FILES)
juce_add_binary_data(corvane_artwork
    NAMESPACE CorvaneArtwork
    HEADER_NAME CorvaneArtwork.h
    SOURCES ${CORVANE_ARTWORK_FILES})
juce_add_binary_data(corvane_binarydata SOURCES ${CMAKE_SOURCE_DIR}/resources/icon.png)
set_target_properties(corvane_artwork corvane_binarydata PROPERTIES POSITION_INDEPENDENT_CODE ON)
