# The Debian packages, built by `cmake --build <dir> --target package` from
# the same install() rules as an install into an operator's own prefix, one
# package per install component:
#   <dir>/pellarin-cli_<version>-<revision>_<architecture>.deb   (component cli)
#     the command line pellarin-cli, the adapter emulator pellarin-emu, the
#     program folder with the demonstration templates and the first
#     settings file, the README; no Qt, no X: what a bench computer needs
#   <dir>/pellarin_<version>-<revision>_<architecture>.deb       (component window)
#     the window's program, its desktop entry and icon; depends on
#     pellarin-cli of the same version, whose program folder it shares
# A build without the window (PELLARIN_WINDOW=OFF, the arm64 cross build)
# makes pellarin-cli's alone.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellarin)
set(CPACK_PACKAGE_VERSION ${PELLARIN_VERSION})
# The packages' own revision: 2 since pellarin-cli took over the emulator
# and the program folder from the one package of revision 1, which its
# Breaks and Replaces below name, so that an upgrade moves those files
# over rather than stopping at a file that two packages claim.
set(CPACK_DEBIAN_PACKAGE_RELEASE 2)
set(CPACK_PACKAGE_VENDOR "Pellarin")
set(CPACK_PACKAGE_CONTACT "Pellarin maintainers <maintainers@users.noreply.c-seed-cd013a5a.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(TARGET pellarin)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A component's dependencies become Depends on the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME pellarin-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "pellarin (<< ${PELLARIN_VERSION}-2)")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "pellarin (<< ${PELLARIN_VERSION}-2)")
set(CPACK_COMPONENT_CLI_DESCRIPTION "Sends periodic CAN frames from the command line, without a window
Pellarin puts the frames of a template on a CAN bus, each at its own
period, through a serial CAN adapter (kinds Ostrik and Varnel), a
serial-line CAN (slcan) adapter or a SocketCAN network interface, and
prints how many of each went out. A built-in virtual adapter stands in for
a real one. This package holds the command line, pellarin-cli, which needs
neither Qt nor a display, for test benches and computers without a desktop;
the demonstration templates; and pellarin-emu, the adapter emulator, for
rehearsing faults on a pseudo-terminal.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME pellarin)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "Sends periodic CAN frames through a serial CAN adapter
Pellarin puts the frames of a template on a CAN bus, each at its own
period, through a serial CAN adapter (kinds Ostrik and Varnel), a
serial-line CAN (slcan) adapter or a SocketCAN network interface, with a
live count per frame and an optional traffic log. A built-in virtual
adapter stands in for a real one. This package holds the window; the
command line and the templates are in pellarin-cli.")
# What no library names: libqt6gui6 only recommends the platform plugins,
# without which Qt opens no window, and the window is laid out for these
# fonts.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core")

# Another architecture's package (a cross build: cmake/aarch64-linux-gnu.cmake
# names it); dpkg-shlibdeps then reads that architecture's libraries.
if(PELLARIN_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PELLARIN_DEBIAN_ARCHITECTURE})
endif()

# The same modes whatever the builder's umask, and the mark of a program
# folder installed for every user; an install into an operator's own prefix
# gets neither.
set(CPACK_PELLARIN_SHARED_MARKER "${PELLARIN_SHARED_MARKER}")
set(CPACK_PELLARIN_FOLDER_COMPONENT cli)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake")

include(CPack)
