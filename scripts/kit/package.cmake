# The packages `cpack` makes from a build: the Debian package a distribution or studio ships (the bundle under
# /opt/tessaryn, its desktop entry and icon under /usr/share, the copyright notices and changelog under
# /usr/share/doc) and an archive of the bundle folder alone, to unpack anywhere. Included by kit.cmake.
set(kit_package tessaryn-bootstrap)

# Debian's documentation of the package: the machine-readable copyright file of everything the executable
# carries (written with ui/THIRD-PARTY-NOTICES.txt by scripts/make-third-party-notices) and the changelog,
# compressed as dpkg's tools do (gzip -9n: no name, no time, so the package is reproducible).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog kit_changelog_top LIMIT_COUNT 1)
if(NOT kit_changelog_top MATCHES "^${kit_package} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "scripts/kit/changelog must open with the entry of ${kit_package} ${PROJECT_VERSION}")
endif()
set(kit_changelog ${kit_output}/changelog.gz)
add_custom_command(OUTPUT ${kit_changelog}
    COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${kit_changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    COMMENT "Compressing the package's changelog")
add_custom_target(kit_changelog ALL DEPENDS ${kit_changelog})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${kit_changelog} DESTINATION /usr/share/doc/${kit_package}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_NAME TessarynBootstrap)
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer and starter of the online game Tessaryn")
set(CPACK_STRIP_FILES ON)
# Each generator packs its own components (scripts/kit/package-generators.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-generators.cmake)
set(CPACK_KIT_PREFIX /opt/tessaryn)
set(CPACK_KIT_BUILD ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_PACKAGE_NAME ${kit_package})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: SDL opens the system's OpenGL (GLX or EGL, Mesa's drivers), the folder chooser
# is zenity, web pages open through xdg-open, and libproxy reads GNOME's and KDE's proxy settings and runs PAC
# scripts through its plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libgl1, libegl1, libgl1-mesa-dri, libglx-mesa0, libegl-mesa0, zenity, xdg-utils, libproxy1-plugin-gsettings, libproxy1-plugin-kconfig, libproxy1-plugin-webkit")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The Tessaryn bootstrapper is the small first program a Tessaryn player runs.
It shows the game's news and server status, downloads the game's installer
over HTTPS, verifies its size and SHA-256 digest, runs it, and hands over to
the game's launcher; once the launcher is installed it opens it directly.")
include(CPack)
