#include "files_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "os_message.h"

namespace fs = std::filesystem;

const char kSharedInstallMarker[] = PELLARIN_SHARED_MARKER;

namespace {

constexpr char kAppFolder[] = "pellarin";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}

std::string CannotPrepare(const fs::path& folder, const std::error_code& error) {
  return "The folder for your files, " + folder.string() + ", cannot be made ready: " +
         SystemMessage(static_cast<uint32_t>(error.value())) + ".";
}

// The copies become the operator's to change, whatever modes the program
// folder's files have.
void MakeOwnersToChange(const fs::path& folder, std::error_code& error) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error)) {
    const fs::perms wanted = it->is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(it->path(), wanted, fs::perm_options::add, error);
  }
}

// Fills a fresh folder with the program folder's templates and settings.
void FillFrom(const fs::path& program, const fs::path& folder, std::error_code& error) {
  fs::create_directory(folder, error);
  if (!error && fs::is_directory(program / "TEMPLATES"))
    fs::copy(program / "TEMPLATES", folder / "TEMPLATES", fs::copy_options::recursive, error);
  if (!error && fs::is_regular_file(program / "orvane.set"))
    fs::copy_file(program / "orvane.set", folder / "orvane.set", error);
  if (!error) MakeOwnersToChange(folder, error);
}

void SyncOne(const fs::path& path, bool isFolder, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
  // A file system that cannot sync (a folder, say) has nothing to lose by it.
  if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) error.assign(errno, std::generic_category());
  if (fd >= 0) ::close(fd);
}

// Puts a folder and everything in it on the disk, so that a power cut after
// the rename cannot leave a data folder of empty templates that no later
// start would fill again.
void SyncAll(const fs::path& folder, std::error_code& error) {
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error))
    SyncOne(it->path(), it->is_directory(), error);
  if (!error) SyncOne(folder, true, error);
}

// ".pellarin.new-": the start of the name a folder is filled under, which
// ends in the number of the process that fills it.
std::string PartialPrefix(const fs::path& folder) {
  std::string prefix = ".";
  prefix += folder.filename().string();
  prefix += ".new-";
  return prefix;
}

bool ProcessIsGone(const std::string& number) {
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(number));
  return pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes what starts killed while they filled the folder left beside it;
// another start that is filling it right now keeps its own.
void RemoveAbandonedFills(const fs::path& folder) {
  const std::string prefix = PartialPrefix(folder);
  std::error_code error;
  for (auto it = fs::directory_iterator(folder.parent_path(), error); !error && it != fs::end(it); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    if (name.rfind(prefix, 0) == 0 && ProcessIsGone(name.substr(prefix.size()))) fs::remove_all(it->path(), ignored);
  }
}

bool IsSharedInstall(const std::string& programFolder) {
  std::error_code ignored;
  return fs::exists(fs::path(programFolder) / kSharedInstallMarker, ignored);
}

}  // namespace

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ProgramFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("./") : WithSlash(program.parent_path().string());
}

std::string OperatorDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return WithSlash(fs::path(dataHome) / kAppFolder);
  const std::string home = HomeFolder();
  return home.empty() ? "" : WithSlash(fs::path(home) / ".local" / "share" / kAppFolder);
}

std::string PrepareDataFolder(const std::string& programFolder, const std::string& dataFolder) {
  const fs::path folder = fs::path(dataFolder).parent_path();  // without the trailing '/'
  RemoveAbandonedFills(folder);
  std::error_code error;
  if (fs::is_directory(folder, error)) return "";
  if (fs::exists(folder, error)) return CannotPrepare(folder, std::make_error_code(std::errc::not_a_directory));
  fs::create_directories(folder.parent_path(), error);
  if (error) return CannotPrepare(folder, error);

  // Filled aside and moved in whole, so that a start cut short never
  // leaves a half-filled folder that later starts would take as made.
  std::string partialName = PartialPrefix(folder);
  partialName += std::to_string(getpid());
  const fs::path partial = folder.parent_path() / partialName;
  fs::remove_all(partial, error);
  error.clear();
  FillFrom(programFolder, partial, error);
  if (!error) SyncAll(partial, error);
  if (!error) fs::rename(partial, folder, error);
  std::error_code ignored;
  if (!error) SyncOne(folder.parent_path(), true, ignored);  // the rename itself
  if (error) fs::remove_all(partial, ignored);
  // Another start may have made it ready in the meantime.
  if (error && fs::is_directory(folder, ignored)) return "";
  return error ? CannotPrepare(folder, error) : "";
}

TFilesFolder ChooseFilesFolder(const std::string& programFolder) {
  // Root may write anywhere; a folder installed for every user still is
  // not its to change (an upgrade would undo it, a removal leave it behind).
  if (!IsSharedInstall(programFolder) && faccessat(AT_FDCWD, programFolder.c_str(), W_OK, AT_EACCESS) == 0)
    return {programFolder, ""};
  const std::string data = OperatorDataFolder();
  if (data.empty())
    return {programFolder, "No home folder is known, so your files cannot be kept: set HOME or XDG_DATA_HOME."};
  std::string error = PrepareDataFolder(programFolder, data);
  if (!error.empty()) return {programFolder, std::move(error)};
  return {data, ""};
}
