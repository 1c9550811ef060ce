# Icons and sample pictures are drawn at build time; the seed script and the
# style sheet are sources. Included from the top-level list so that the
# resources join the sorvandcore target directly.
set(SORVAND_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(SORVAND_ICON_DIR ${SORVAND_ART_DIR}/icons)
set(SORVAND_IMAGE_DIR ${SORVAND_ART_DIR}/images)
set(SORVAND_HICOLOR_DIR ${SORVAND_ART_DIR}/hicolor)

add_executable(sorvand_artwork resources/Artwork.cpp)
target_link_libraries(sorvand_artwork PRIVATE sorvand_options sorvand_strict Qt6::Gui)

set(SORVAND_ICONS
    book3.png sites.png update.png down.png add.png image.png page.png search.png sorvand.png
    bg.png bg2.png tick.png arrow-up.png arrow-down.png Image_2.png
    NavigationLeft_SelectionSubpicture.png NavigationRight_SelectionSubpicture.png)
set(SORVAND_PICTURES logo.jpg Sorvand27.png valley.jpg dusk.jpg tiles.png arches.jpg)
# The desktop's application icon, at the usual hicolor theme sizes.
set(SORVAND_APP_ICON_SIZES 16 22 24 32 48 64 128 256 512)

list(TRANSFORM SORVAND_ICONS PREPEND ${SORVAND_ICON_DIR}/ OUTPUT_VARIABLE sorvand_icon_files)
list(TRANSFORM SORVAND_PICTURES PREPEND ${SORVAND_IMAGE_DIR}/ OUTPUT_VARIABLE sorvand_picture_files)
set(sorvand_app_icon_files)
foreach(size IN LISTS SORVAND_APP_ICON_SIZES)
    list(APPEND sorvand_app_icon_files ${SORVAND_HICOLOR_DIR}/${size}x${size}/apps/sorvand.png)
endforeach()
add_custom_command(
    OUTPUT ${sorvand_icon_files} ${sorvand_picture_files} ${sorvand_app_icon_files}
    COMMAND sorvand_artwork ${SORVAND_ICON_DIR} ${SORVAND_IMAGE_DIR} ${SORVAND_HICOLOR_DIR} ${SORVAND_APP_ICON_SIZES}
    DEPENDS sorvand_artwork
    COMMENT "Drawing icons and sample pictures")
# Part of every build, since the install rules take the pictures and icons from here.
add_custom_target(sorvand_pictures ALL DEPENDS ${sorvand_picture_files} ${sorvand_app_icon_files})
# The library's resources list the same drawing's outputs; drawing once, before
# the library, keeps parallel builds from running the drawing twice at once.
add_dependencies(sorvandcore sorvand_pictures)

qt_add_resources(sorvandcore sorvand_icons PREFIX / BASE ${SORVAND_ICON_DIR} FILES ${sorvand_icon_files}
    OUTPUT_TARGETS sorvand_icon_targets)
# The icons are compiled in a target of their own, which the library's order
# does not reach: without this, rcc reads them while they are still being
# drawn, a half-written icon can go into the program, and the next build finds
# the icons newer than their compiled form and relinks everything.
add_dependencies(${sorvand_icon_targets} sorvand_pictures)
qt_add_resources(sorvandcore sorvand_style PREFIX / BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${PROJECT_SOURCE_DIR}/resources/Style.css)
# The Persian texts of the messages the first design wrote in English,
# compiled in and loaded beside the toolkit's own translation.
find_program(SORVAND_LRELEASE lrelease PATHS /usr/lib/qt6/bin NO_DEFAULT_PATH REQUIRED)
set(sorvand_translation ${CMAKE_BINARY_DIR}/translations/sorvand_fa.qm)
add_custom_command(
    OUTPUT ${sorvand_translation}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/translations
    COMMAND ${SORVAND_LRELEASE} -silent ${PROJECT_SOURCE_DIR}/resources/sorvand_fa.ts -qm ${sorvand_translation}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/sorvand_fa.ts
    COMMENT "Compiling the Persian translation")
qt_add_resources(sorvandcore sorvand_translations PREFIX /translations BASE ${CMAKE_BINARY_DIR}/translations
    FILES ${sorvand_translation})
# The seed is large text: always stored compressed.
qt_add_resources(sorvandcore sorvand_seed PREFIX / BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${PROJECT_SOURCE_DIR}/resources/Data.sql OPTIONS --compress-algo zlib --compress 9 --threshold 0)

# The compiled-in regular face of the Naskh family (SIL Open Font License),
# registered by AppFonts.
target_sources(sorvandcore PRIVATE resources/AppFonts.h resources/AppFonts.cpp
    resources/MessageBox.h resources/MessageBox.cpp
    resources/InterfaceSize.h resources/InterfaceSize.cpp
    resources/Announcer.h resources/Announcer.cpp
    resources/EnterOpens.h resources/EnterOpens.cpp
    resources/ThemeColours.h resources/ThemeColours.cpp
    resources/Contrast.h resources/Contrast.cpp
    resources/Theme.h resources/Theme.cpp
    resources/TextColours.h resources/TextColours.cpp
    resources/ReadingStyle.h resources/ReadingStyle.cpp
    resources/ReadingLook.h resources/ReadingLook.cpp
    resources/PaneLayers.h resources/PaneLayers.cpp)
set(SORVAND_NASKH_DIR /usr/share/fonts/truetype/noto CACHE PATH "Folder holding NotoNaskhArabic-*.ttf")
set(SORVAND_NASKH_REGULAR ${SORVAND_NASKH_DIR}/NotoNaskhArabic-Regular.ttf)
set(SORVAND_NASKH_BOLD ${SORVAND_NASKH_DIR}/NotoNaskhArabic-Bold.ttf)
if(EXISTS ${SORVAND_NASKH_REGULAR})
    set_source_files_properties(${SORVAND_NASKH_REGULAR} PROPERTIES QT_RESOURCE_ALIAS DroidNaskh-Regular.ttf)
    qt_add_resources(sorvandcore sorvand_font PREFIX / FILES ${SORVAND_NASKH_REGULAR})
else()
    message(WARNING "No Naskh font at ${SORVAND_NASKH_REGULAR}: install fonts-noto-core")
endif()
