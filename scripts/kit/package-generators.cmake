# Read by cpack for each generator: what each package holds and where.
if(CPACK_GENERATOR STREQUAL "DEB")
    # The bundle under /opt/tessaryn, the menu entry naming it by that path, and Debian's documentation; one
    # package, staged under DESTDIR so that the install rules see the real prefix.
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KIT_BUILD};QuorvelBootstrap;bundle;/"
                                     "${CPACK_KIT_BUILD};QuorvelBootstrap;menu;/"
                                     "${CPACK_KIT_BUILD};QuorvelBootstrap;debian;/")
    set(CPACK_SET_DESTDIR ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_KIT_PREFIX}")
    set(CPACK_INSTALL_PREFIX "${CPACK_KIT_PREFIX}")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    # The bundle folder alone, at the archive's root, to unpack anywhere; its register step adds it to the
    # user's menu from wherever it lies.
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KIT_BUILD};QuorvelBootstrap;bundle;/")
    set(CPACK_SET_DESTDIR OFF)
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
