# The Debian package, built by `cmake --build <dir> --target package` from
# the same install() rules as an install into an operator's own prefix:
# <dir>/pellarin_<version>_<architecture>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellarin)
set(CPACK_PACKAGE_VERSION ${PELLARIN_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellarin")
set(CPACK_PACKAGE_CONTACT "Pellarin maintainers <maintainers@users.noreply.c-seed-cd013a5a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sends periodic CAN frames through a serial CAN adapter")
set(CPACK_PACKAGE_DESCRIPTION "Pellarin puts the frames of a template on a CAN bus, each at its own
period, through a serial CAN adapter (kinds Ostrik and Varnel), with a
live count per frame and an optional traffic log. A built-in virtual
adapter stands in for a real one. Also holds pellarin-emu, the adapter
emulator, for rehearsing faults on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library names: libqt6gui6 only recommends the platform plugins,
# without which Qt opens no window, and the window is laid out for these
# fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core")

# The same modes whatever the builder's umask, and the mark of a program
# folder installed for every user; an install into an operator's own prefix
# gets neither.
set(CPACK_PELLARIN_SHARED_MARKER "${PELLARIN_SHARED_MARKER}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake")

include(CPack)
