# The kit a studio ships. `cmake --install` (or the archive `cpack` makes) lays out the bundle folder users
# get, TessarynBootstrap.app/Contents/MacOS/QuorvelBootstrap with the configuration in Contents/Resources/,
# and the bootstrapper's own desktop entry and icon under share/. Included by the top-level CMakeLists.txt.
set(QUORVEL_BOOTSTRAP_PLIST "" CACHE FILEPATH
    "bootstrap.plist put into the bundle's resources (write it with scripts/make-bootstrap-plist); empty for none")

set(kit_contents TessarynBootstrap.app/Contents)
set(kit_name com.brevant.tessaryn.bootstrap)
install(TARGETS QuorvelBootstrap RUNTIME DESTINATION ${kit_contents}/MacOS)
if(QUORVEL_BOOTSTRAP_PLIST)
    install(FILES ${QUORVEL_BOOTSTRAP_PLIST} DESTINATION ${kit_contents}/Resources RENAME bootstrap.plist)
else()
    install(DIRECTORY DESTINATION ${kit_contents}/Resources)
endif()

install(FILES ${QUORVEL_KIT_ICON} DESTINATION share/icons/hicolor/256x256/apps)

# A desktop entry names its program and icon by absolute paths, known only once the prefix is.
install(CODE "
    set(QUORVEL_KIT_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${kit_contents}/MacOS/QuorvelBootstrap\")
    set(QUORVEL_KIT_ICON \"\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/${kit_name}.png\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/bootstrapper.desktop.in\"
                   \"${CMAKE_BINARY_DIR}/kit/${kit_name}.desktop\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/kit/${kit_name}.desktop\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
")

# The archive holds the tree under the install prefix it was configured with, where it is to be unpacked.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME TessarynBootstrap)
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The Tessaryn bootstrapper")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
