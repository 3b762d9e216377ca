# The bootstrapper's icon, painted by make-icon at build time: the window carries it (ui/window_icon.cpp) and
# the kit installs it beside the desktop entry (kit.cmake). Included by the top-level CMakeLists.txt before
# the subsystems that use it; QUORVEL_KIT_ICON names the painted file, the target kit_icon paints it for
# the window's library, which every build of the program makes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORVEL_KIT_ICON ${CMAKE_BINARY_DIR}/kit/com.brevant.tessaryn.bootstrap.png)
add_custom_command(OUTPUT ${QUORVEL_KIT_ICON}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make-icon ${QUORVEL_KIT_ICON}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-icon ${PROJECT_SOURCE_DIR}/scripts/png_file.py
    COMMENT "Painting the bootstrapper's icon"
    VERBATIM)
add_custom_target(kit_icon DEPENDS ${QUORVEL_KIT_ICON})
