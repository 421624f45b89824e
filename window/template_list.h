#pragma once
// The template list, by number: entry i always stands for, and shows the
// title of, TEMPLATES/<i>.ini, the file that loading entry i reads.

#include <string>
#include <vector>

// Template numbers above this are not listed: one stray large number must
// not fill the list with a long run of missing entries.
inline constexpr int kMaxTemplateNumber = 999;

struct TTemplateList {
  std::vector<std::string> Titles;    // entry i: line 0 of <i>.ini, as bytes
  std::vector<std::string> Problems;  // texts for the operator, one each
};

// The entry of a number with no file, and of a file that could not be read.
std::string MissingTemplateEntry(int n);
std::string UnreadableTemplateEntry(int n);

// The template number a file name stands for: "<decimal number>.ini" with
// no sign and no leading zero (as the loader forms it); -1 for any other name.
int TemplateNumberOf(const std::string& fileName);

// Lists <exeDir>TEMPLATES/: plain files named by number, entries 0 up to the
// highest number found.  A number with no file gets MissingTemplateEntry, a
// file that cannot be read UnreadableTemplateEntry and a problem text, an
// empty file an empty entry.  Other names are ignored.  No folder: no entries.
TTemplateList ListTemplates(const std::string& exeDir);
