# Run by `cmake --install` after the program file is in place: lays out the
# program folder as the build does, links the program into bin and writes
# the desktop entry.  PELLARIN_LAY_OUT and PELLARIN_DESKTOP_IN come from the
# build.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(folder "${root}/lib/pellarin")

# Never over the operator's own settings and templates: a second install
# keeps them.
execute_process(COMMAND "${PELLARIN_LAY_OUT}" "${folder}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Laid out: ${folder}/TEMPLATES and ${folder}/orvane.set, where missing")

# The program resolves its own file through the link, so it still finds
# its folder when started as <prefix>/bin/pellarin.
set(link "${root}/bin/pellarin")
file(MAKE_DIRECTORY "${root}/bin")
file(CREATE_LINK ../lib/pellarin/pellarin "${link}" SYMBOLIC)
message(STATUS "Installing: ${link} -> ../lib/pellarin/pellarin")

set(desktop "${root}/share/applications/pellarin.desktop")
set(PELLARIN_EXEC "${CMAKE_INSTALL_PREFIX}/bin/pellarin")
configure_file("${PELLARIN_DESKTOP_IN}" "${desktop}" @ONLY)
message(STATUS "Installing: ${desktop}")

list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}" "${desktop}")
