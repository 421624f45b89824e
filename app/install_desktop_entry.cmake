# Run by `cmake --install`: the desktop entry names the program by the path
# it is installed at, which only the install knows (--prefix; /usr when CPack
# stages the package under DESTDIR).  PELLARIN_DESKTOP_IN comes from the build.

set(desktop "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/pellarin.desktop")
set(PELLARIN_EXEC "${CMAKE_INSTALL_PREFIX}/bin/pellarin")
configure_file("${PELLARIN_DESKTOP_IN}" "${desktop}" @ONLY)
message(STATUS "Installing: ${desktop}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${desktop}")
