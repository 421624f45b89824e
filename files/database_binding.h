#pragma once
// A frame's binding to a message of a CAN database, kept in the tail of its
// template line (after the 39th character) as two words:
//   message=EngineData database=../dbc/powertrain.dbc
// Readers of templates that know no databases keep them as the comments
// they are to them, and so do Copy, Paste, Duplicate, Save and "Save as new
// template": the binding travels with the frame's line.  A frame whose
// bytes, identifier or rules are edited keeps its tail, and so its binding.
//
// The path is written relative to the template's folder where the two
// share a folder other than the root, so that a folder of templates and
// its database can move together, else in full.  A blank, a tab, '%' and
// the other control characters are written %XX (a blank %20), so that any
// path stays one word; every other byte stands as it is.  A relative path
// is read within the template's folder.

#include <string>
#include <string_view>

struct TFrameBinding {
  std::string Message;   // the message's name; "" for none
  std::string Database;  // the path as the word names it, decoded; "" for none
  bool Bound() const { return !Message.empty() && !Database.empty(); }
  bool operator==(const TFrameBinding&) const = default;
};

inline constexpr std::string_view kMessageWord = "message=";
inline constexpr std::string_view kDatabaseWord = "database=";

// The binding a tail holds: the first word of each kind.
TFrameBinding BindingOf(std::string_view tail);

// The two words, blank between: "message=<name> database=<encoded path>".
std::string BindingWords(const TFrameBinding& binding);

std::string EncodedPath(std::string_view path);
// '%' followed by anything but two hexadecimal digits stands for itself.
std::string DecodedPath(std::string_view word);

// The database's path as a template in templateFolder writes it.
std::string PathFromTemplateFolder(const std::string& templateFolder, const std::string& databasePath);

// The folder a template file lies in, which its bindings' relative paths
// start from: its parent for a plain file, "" (the current folder) for a
// pipe or standard input.
std::string TemplateFolderOf(const std::string& templatePath);

// The file a template in templateFolder names by path.
std::string DatabaseFileOf(const std::string& templateFolder, const std::string& path);
