# Run by CPack once the package's files are staged and before they are
# packed (CPACK_PRE_BUILD_SCRIPTS).
#
# The modes a package installs must not depend on the umask of whoever built
# it: under umask 077 the program folder would install as 0700 and its
# templates as 0600, and no operator but root could start the program.
# Folders and programs 0755, every other file 0644.
#
# The program folder is marked as installed for every user of the machine,
# so that nobody writes it, root included (ChooseFilesFolder).

set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(marker "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/pellarin/${CPACK_PELLARIN_SHARED_MARKER}")
file(WRITE "${marker}"
     "Pellarin is installed here for every user of this machine, so nobody keeps\n"
     "files in this folder, root included: each user's templates, settings and\n"
     "logs are in their own data folder, ~/.local/share/pellarin.\n")

foreach(change "-type;d;-exec;chmod;0755;{};+"
               "-type;f;-perm;-u+x;-exec;chmod;0755;{};+"
               "-type;f;!;-perm;-u+x;-exec;chmod;0644;{};+")
  execute_process(COMMAND find "${staged}" ${change} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
