#pragma once
// The message table as the window edits it: the frames live in the link
// block's slots, and beside them the loaded template's rows
// (TLoadedTemplate) say where each frame stands in the template file.  The
// edits here change both together, so that "Save template" and the close
// can write every frame to its own line.  All of it runs on the window's
// thread.  Switching a frame on and off is no edit: every flag is written
// at each save anyway (SetSlotEnabled).

#include <vector>

#include "template_file.h"
#include "trigger_words.h"

// Row k as the window shows it: the slot's frame (FrameOf), its Enabled
// flag and the row's tail.  With Line set to k.
TTemplateFrame TableFrame(const TLinkBlock& block, const TLoadedTemplate& loaded, int k);

// Every row of the table, in order (TableFrame).
std::vector<TTemplateFrame> TableFrames(const TLinkBlock& block, const TLoadedTemplate& loaded);

// A change of one frame (a byte cell, the frame dialog, its rules): stored
// into slot k at once, during a run too (StoreFrame), and the row marked as
// edited, so that saving writes its whole line anew.
void EditTableFrame(TLinkBlock& block, TLoadedTemplate& loaded, int k, const TFrameContent& frame);

// A change of row k's trigger or what it follows (the frame dialog): its
// tail's trigger words rewritten, the row marked as edited.
void EditTableTriggers(const TLinkBlock& block, TLoadedTemplate& loaded, int k, const TTriggerWords& words);

// Add frame, Duplicate frame, Paste: the frames, with their flags and
// tails, go in before row `at` (0 to MessageCount; MessageCount appends)
// as rows added since the last save.  The rows from `at` on move down with
// their sent counts.  Returns "" or, when the table would hold more than
// kMaxFrames frames, the error text, and nothing changes.  Only while no
// run is active.
std::string InsertTableFrames(TLinkBlock& block, TLoadedTemplate& loaded, int at,
                              const std::vector<TTemplateFrame>& frames);

// Delete frame: rows first to first+count-1 leave the table (what lies
// outside the table is ignored); the lines they stand on go at the next
// save.  Only while no run is active.
void EraseTableFrames(TLinkBlock& block, TLoadedTemplate& loaded, int first, int count);

// The close and "Save template": writes the values and the table (the
// block's frames with FrameOf, their Enabled flags) into the loaded
// template as UpdateTemplateLines says, written whole (never half-written,
// whole_file.h).  Nothing is written when no template is loaded or its
// file is gone.  On success loaded follows the file: every row on its new
// line, none edited, none deleted; a later save writes the same again.
// Returns "" or the error text ("Template 3.ini: File access denied"),
// with the file and loaded as they were.  Window thread.
std::string SaveTemplateFile(const std::string& exeDir, TLoadedTemplate& loaded, const TTemplateSettings& values,
                             const TLinkBlock& block);

// "Save as new template": a template of the title (its line breaks made
// blanks), the values and the table (each frame's line as FrameLineText
// writes it), created as <exeDir>TEMPLATES/<n>.ini with the lowest n from
// 0 to maxNumber that names nothing yet.  The folder is made if missing.
// The file is created exclusively: a file that appears meanwhile under
// that number is never replaced, the next number is taken instead.  On
// success Number is n and loaded becomes template n (every row on its
// line).  Otherwise Error names the file or folder and the reason, and
// loaded stays as it was.  Window thread.
TNewTemplate SaveNewTemplateFile(const std::string& exeDir, std::string_view title, const TTemplateSettings& values,
                                 TLoadedTemplate& loaded, const TLinkBlock& block, int maxNumber);
