# Installation as a desktop application, and the Debian package built from it
# by cpack. Included at the end of the top-level list, once every target
# exists.
#
#   bin/sorvand                     the launcher, the one command on PATH
#   libexec/sorvand/                the program and the updater, side by side
#   share/sorvand/                  pictures and the bold face for new working folders
#   share/applications, share/icons/hicolor, share/metainfo   the desktop's entries
#   share/man/man1/sorvand.1.gz     the launcher's manual page
include(GNUInstallDirs)

set(SORVAND_APP_ID org.sorvand.Sorvand CACHE STRING "Reverse-DNS name of the application in its AppStream metainfo")
set(SORVAND_PACKAGE_MAINTAINER "Sorvand maintainers" CACHE STRING "Maintainer field of the Debian package")

set(SORVAND_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/sorvand)
set(SORVAND_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sorvand)

install(TARGETS sorvand RUNTIME DESTINATION ${SORVAND_INSTALL_LIBEXECDIR})
if(TARGET updator)
    install(TARGETS updator RUNTIME DESTINATION ${SORVAND_INSTALL_LIBEXECDIR})
endif()

install(FILES ${sorvand_picture_files} DESTINATION ${SORVAND_INSTALL_DATADIR}/images)
if(EXISTS ${SORVAND_NASKH_BOLD})
    install(FILES ${SORVAND_NASKH_BOLD} DESTINATION ${SORVAND_INSTALL_DATADIR} RENAME DroidNaskh-Bold.ttf)
else()
    message(WARNING "No Naskh font at ${SORVAND_NASKH_BOLD}: the install has no bold face")
endif()

# The launcher finds its folders relative to its own place, so the same
# script serves every prefix, the package's included.
file(RELATIVE_PATH SORVAND_LIBEXEC_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/sorvand)
file(RELATIVE_PATH SORVAND_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/sorvand)
configure_file(resources/Launcher.sh.in ${CMAKE_BINARY_DIR}/install/sorvand @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/sorvand DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES resources/sorvand.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS SORVAND_APP_ICON_SIZES)
    install(FILES ${SORVAND_HICOLOR_DIR}/${size}x${size}/apps/sorvand.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# Manual pages are installed compressed, as Debian expects.
configure_file(resources/sorvand.1.in ${CMAKE_BINARY_DIR}/install/sorvand.1 @ONLY)
file(ARCHIVE_CREATE OUTPUT ${CMAKE_BINARY_DIR}/install/sorvand.1.gz PATHS ${CMAKE_BINARY_DIR}/install/sorvand.1
     FORMAT raw COMPRESSION GZip)
install(FILES ${CMAKE_BINARY_DIR}/install/sorvand.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
configure_file(resources/Metainfo.xml.in ${CMAKE_BINARY_DIR}/install/${SORVAND_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${SORVAND_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack -G DEB: the library dependencies come from dpkg-shlibdeps over the
# installed programs; the font package serves the faces the program falls
# back on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvand)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SORVAND_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for a library of religious books and texts in Persian")
set(CPACK_PACKAGE_DESCRIPTION
    "Sorvand is a right-to-left desktop reader for a small library of religious\n"
    "books and texts in Persian. Browse the library tree and read a text with one\n"
    "click, search many words at once with Persian and Arabic letter forms counted\n"
    "as one, look at the pictures of the gallery, and add your own books, weblogs\n"
    "and pictures to the library file.\n"
    "\n"
    "Each user's library lives in the desktop's data folder, made on first start.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-noto-core)
include(CPack)

if(TARGET test_install AND TARGET updator)
    add_dependencies(test_install updator)
endif()
