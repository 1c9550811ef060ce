# Icons and sample pictures are drawn at build time; the seed script and the
# style sheet are sources. Included from the top-level list so that the
# resources join the sorvandcore target directly.
set(SORVAND_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(SORVAND_ICON_DIR ${SORVAND_ART_DIR}/icons)
set(SORVAND_IMAGE_DIR ${SORVAND_ART_DIR}/images)

add_executable(sorvand_artwork resources/Artwork.cpp)
target_link_libraries(sorvand_artwork PRIVATE sorvand_options Qt6::Gui)

set(SORVAND_ICONS
    book3.png sites.png update.png down.png add.png image.png page.png search.png sorvand.png
    bg.png bg2.png Image_2.png
    NavigationLeft_SelectionSubpicture.png NavigationRight_SelectionSubpicture.png)
set(SORVAND_PICTURES logo.jpg Sorvand27.png valley.jpg dusk.jpg tiles.png arches.jpg)

list(TRANSFORM SORVAND_ICONS PREPEND ${SORVAND_ICON_DIR}/ OUTPUT_VARIABLE sorvand_icon_files)
list(TRANSFORM SORVAND_PICTURES PREPEND ${SORVAND_IMAGE_DIR}/ OUTPUT_VARIABLE sorvand_picture_files)
add_custom_command(
    OUTPUT ${sorvand_icon_files} ${sorvand_picture_files}
    COMMAND sorvand_artwork ${SORVAND_ICON_DIR} ${SORVAND_IMAGE_DIR}
    DEPENDS sorvand_artwork
    COMMENT "Drawing icons and sample pictures")
add_custom_target(sorvand_pictures DEPENDS ${sorvand_picture_files})

qt_add_resources(sorvandcore sorvand_icons PREFIX / BASE ${SORVAND_ICON_DIR} FILES ${sorvand_icon_files})
qt_add_resources(sorvandcore sorvand_style PREFIX / BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${PROJECT_SOURCE_DIR}/resources/Style.css)
# The seed is large text: always stored compressed.
qt_add_resources(sorvandcore sorvand_seed PREFIX / BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${PROJECT_SOURCE_DIR}/resources/Data.sql OPTIONS --compress-algo zlib --compress 9 --threshold 0)

# The compiled-in regular face of the Naskh family (SIL Open Font License).
set(SORVAND_NASKH_DIR /usr/share/fonts/truetype/noto CACHE PATH "Folder holding NotoNaskhArabic-*.ttf")
set(SORVAND_NASKH_REGULAR ${SORVAND_NASKH_DIR}/NotoNaskhArabic-Regular.ttf)
set(SORVAND_NASKH_BOLD ${SORVAND_NASKH_DIR}/NotoNaskhArabic-Bold.ttf)
if(EXISTS ${SORVAND_NASKH_REGULAR})
    set_source_files_properties(${SORVAND_NASKH_REGULAR} PROPERTIES QT_RESOURCE_ALIAS DroidNaskh-Regular.ttf)
    qt_add_resources(sorvandcore sorvand_font PREFIX / FILES ${SORVAND_NASKH_REGULAR})
else()
    message(WARNING "No Naskh font at ${SORVAND_NASKH_REGULAR}: install fonts-noto-core")
endif()
