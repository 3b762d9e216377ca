# Install-time part of the kit (component `menu`): the bootstrapper's desktop entry, naming the installed program
# and icon by absolute paths, and the icon, in the data folder desktops read. A kit under /opt puts both in
# /usr/share, as Debian's packages of programs in /opt do; any other prefix keeps them in its own share/.
# The entry is written straight to its destination, so an install writes nothing into the build tree.
# Set before it runs: kit_contents, kit_name, kit_icon, kit_entry_template.
if(CMAKE_INSTALL_PREFIX MATCHES "^/opt(/|$)")
    set(data_folder /usr/share)
else()
    set(data_folder "${CMAKE_INSTALL_PREFIX}/share")
endif()
set(icon_folder "${data_folder}/icons/hicolor/256x256/apps")
file(INSTALL "${kit_icon}" DESTINATION "${icon_folder}")

set(executable "${CMAKE_INSTALL_PREFIX}/${kit_contents}/MacOS/QuorvelBootstrap")
if(executable MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a line break or tab: ${executable}")
endif()
# Exec holds the path as one quoted argument (", `, $ and \ escaped), then as a string value (\ doubled, % as %%).
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" QUORVEL_KIT_EXECUTABLE "${executable}")
string(REPLACE "\\" "\\\\" QUORVEL_KIT_EXECUTABLE "${QUORVEL_KIT_EXECUTABLE}")
string(REPLACE "%" "%%" QUORVEL_KIT_EXECUTABLE "${QUORVEL_KIT_EXECUTABLE}")
string(REPLACE "\\" "\\\\" QUORVEL_KIT_ICON "${icon_folder}/${kit_name}.png")

set(entry "${data_folder}/applications/${kit_name}.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${kit_entry_template}" "$ENV{DESTDIR}${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${entry}")
