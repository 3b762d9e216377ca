# The kit a studio ships. `cmake --install` lays out the bundle folder users get,
# TessarynBootstrap.app/Contents/MacOS/QuorvelBootstrap with the configuration in Contents/Resources/ (install
# component `bundle`), and the bootstrapper's own desktop entry and icon where desktops look for them
# (component `menu`). `cpack` makes the Debian package (both) and the archive that works unpacked anywhere
# (the bundle alone, which carries its icon and the `register` step that adds it to the user's menu).
# Included by the top-level CMakeLists.txt.
set(QUORVEL_BOOTSTRAP_PLIST "" CACHE FILEPATH
    "bootstrap.plist put into the bundle's resources (write it with scripts/make-bootstrap-plist); empty for none")
set(QUORVEL_PACKAGE_MAINTAINER "Brevant <packages@tessaryn.com>" CACHE STRING
    "Maintainer named by the Debian package, as 'Name <address>'")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(kit_contents TessarynBootstrap.app/Contents)
set(kit_name com.brevant.tessaryn.bootstrap)
set(kit_output ${CMAKE_BINARY_DIR}/kit)
file(MAKE_DIRECTORY ${kit_output})

install(TARGETS QuorvelBootstrap RUNTIME DESTINATION ${kit_contents}/MacOS COMPONENT bundle)
if(QUORVEL_BOOTSTRAP_PLIST)
    install(FILES ${QUORVEL_BOOTSTRAP_PLIST} DESTINATION ${kit_contents}/Resources RENAME bootstrap.plist
            COMPONENT bundle)
else()
    install(DIRECTORY DESTINATION ${kit_contents}/Resources COMPONENT bundle)
endif()

set(kit_icon ${QUORVEL_KIT_ICON})
install(FILES ${kit_icon} DESTINATION ${kit_contents}/Resources COMPONENT bundle)

# The register step writes the desktop entry of wherever the bundle lies into the user's own menu; it carries
# the entry's text, with the program's and the icon's paths left to the shell.
file(READ ${CMAKE_CURRENT_LIST_DIR}/bootstrapper.desktop.in kit_entry)
foreach(character "\\" "$" "`")
    string(REPLACE "${character}" "\\${character}" kit_entry "${kit_entry}")
endforeach()
string(REPLACE "@QUORVEL_KIT_EXECUTABLE@" "\${exec_path}" kit_entry "${kit_entry}")
string(REPLACE "@QUORVEL_KIT_ICON@" "\${icon_path}" kit_entry "${kit_entry}")
set(QUORVEL_KIT_DESKTOP_ENTRY "${kit_entry}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/register.in ${kit_output}/register @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
install(PROGRAMS ${kit_output}/register DESTINATION ${kit_contents}/MacOS COMPONENT bundle)

# The desktop entry names its program and icon by absolute paths, known only once the prefix is: it is written
# straight to its destination at install time.
install(CODE "
    set(kit_contents \"${kit_contents}\")
    set(kit_name ${kit_name})
    set(kit_icon \"${kit_icon}\")
    set(kit_entry_template \"${CMAKE_CURRENT_LIST_DIR}/bootstrapper.desktop.in\")
" COMPONENT menu)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-menu-entry.cmake COMPONENT menu)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
