#pragma once
// What a run without a window does with what it hears: its receive record,
// handed to the worker; the receive file (--receive) and its writer
// thread; the databases that decode (--database, and those the template's
// frames are bound to); the notes at the start and the summary at the end.

#include <memory>
#include <string>
#include <vector>

#include "headless_options.h"
#include "receive_file.h"
#include "receive_record.h"
#include "receive_writer.h"
#include "run_outcome.h"
#include "template_databases.h"
#include "template_file.h"

class TRunReceiving {
 public:
  TRunReceiving() = default;
  TRunReceiving(const TRunReceiving&) = delete;
  TRunReceiving& operator=(const TRunReceiving&) = delete;

  // Opens the receive file and reads the databases; false with the reason
  // in error (nothing is sent then).  notes gets what the operator should
  // know before the run.
  bool Prepare(const THeadlessOptions& options, const std::vector<TTemplateFrame>& frames,
               TTemplateDatabases& templateDatabases, std::string& error, std::vector<std::string>& notes);
  // The record for the worker; null when the run does not receive.
  TReceiveRecord* Record() const { return record_; }
  // The receive file is standard output: the table of frames sent goes
  // to standard error instead, so that standard output holds frames only.
  bool WritesStandardOutput() const { return file_.Stdout; }

  // The writer's thread, before the worker starts.
  void Start();
  // What the writer has said meanwhile.
  std::vector<std::string> News();
  // Once the worker is done (outcome says whether the run reached
  // Exchange): the rest of the frames written, the losses noted in
  // outcome, what the writer still had to say in news; the summary's
  // lines (none when the port does not hear the bus, or the run never got
  // to hear it).
  std::vector<std::string> Finish(TRunOutcome& outcome, std::vector<std::string>& news);

 private:
  struct TDatabases;
  TReceiveRecord* record_ = nullptr;
  TReceiveFile file_;
  std::string port_;
  THeadlessOptions options_;
  std::shared_ptr<TDatabases> databases_;
  std::unique_ptr<TReceiveWriter> writer_;
};
