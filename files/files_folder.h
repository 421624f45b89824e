#pragma once
// The folder that holds the operator's files: the templates (TEMPLATES/),
// the settings file and the log files.  It is the program's own folder
// wherever the operator may write there (a build, an install into the
// operator's own prefix).  A program installed for every user of the
// machine lives in a folder that nobody writes, root included (the package
// marks it so), so each of them gets a data folder of their own, filled on
// its first use with a copy of the program folder's templates and settings
// file.

#include <string>

struct TFilesFolder {
  std::string Path;   // with its trailing '/'
  std::string Error;  // why the data folder could not be made ready; empty when all went well
};

// A folder as the program keeps it: with its trailing '/'.
std::string WithSlash(std::string folder);

// The folder of the running program file, with its trailing '/'.
std::string ProgramFolder();

// $XDG_DATA_HOME/pellarin/, or ~/.local/share/pellarin/ where that variable
// is unset or not an absolute path.  Empty when no home folder is known.
std::string OperatorDataFolder();

// The name of the file that marks a program folder installed for every
// user of the machine.
extern const char kSharedInstallMarker[];

// The choice, made once at start: programFolder (with its trailing '/')
// when it is not marked as installed for every user and the operator may
// write it, as access(W_OK) says; otherwise the operator's data folder,
// made ready.  Where that fails, Error says why and programFolder is kept,
// so its templates can still be read.
TFilesFolder ChooseFilesFolder(const std::string& programFolder);

// Makes dataFolder ready on its first use: creates it with a copy of
// programFolder's TEMPLATES/ and orvane.set, whichever exist, and makes
// the copies the operator's to change.  The copy is made aside, put on
// the disk and then renamed into place; what a start killed meanwhile left
// aside is removed.  A folder that already exists is left exactly as it
// is, so templates the operator changed or deleted stay so.  Returns "" or
// the error text.
std::string PrepareDataFolder(const std::string& programFolder, const std::string& dataFolder);
