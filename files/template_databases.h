#pragma once
// The CAN databases that a template's frames are bound to
// (database_binding.h), each read once, when a frame first needs it, from
// the template's folder; and what a frame's binding finds there.
//
// A database that is gone or no longer reads, a message it no longer
// holds, or one whose identifier or length no longer matches its frame's is
// said when the template is loaded (BindingNotes).  The frames load as the
// bytes they are either way; a frame whose message is still there keeps
// its signals, whatever else changed, so that the operator can see what
// the database now makes of the bytes.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database_binding.h"
#include "dbc_reader.h"
#include "frame_line.h"

struct TBoundMessage {
  TFrameBinding Binding;
  std::string File;                        // the database's file, as the template's folder makes it
  const TDbcDatabase* Database = nullptr;  // nullptr: not bound, or the database cannot be read
  const TDbcMessage* Message = nullptr;    // nullptr: not bound, or not found
  std::string Problem;                     // for a bound frame without its message: why
};

class TTemplateDatabases {
 public:
  explicit TTemplateDatabases(std::string templateFolder = {});
  // Forgets every database read, so that a template loaded again reads
  // them anew: they may have changed meanwhile.
  void Reset(std::string templateFolder);
  const std::string& Folder() const { return folder_; }

  // What the frame's tail binds it to.
  TBoundMessage Find(std::string_view tail);

 private:
  const TDbcRead& Read(const std::string& file);

  std::string folder_;
  std::map<std::string, std::unique_ptr<TDbcRead>> read_;
};

// "100h", "18FEF100h": an identifier as messages show it (bit 31: 29-bit).
std::string IdentifierText(uint32_t canId);

// What loading the frames found amiss, one sentence each: databases that
// cannot be read (with the frames they leave without signals), messages no
// longer there, identifiers and lengths that no longer match.  Frames are
// counted from 0, as in the table.
std::vector<std::string> BindingNotes(TTemplateDatabases& databases, const std::vector<TTemplateFrame>& frames);

// "frame 3", "frames 0 to 5 and 9".
std::string FramesText(const std::vector<int>& frames);
