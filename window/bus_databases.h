#pragma once
// The databases the bus view reads frames with: those the loaded
// template's frames are bound to (the rest-bus it sends), and one the
// operator opens for receiving alone (the device's messages, which often
// stand in the same file).  Each is read here, once, when it joins, so
// that the view never depends on when the main window reads its own.
// Where two define the same identifier, the template's name it: they
// name what is sent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc_reader.h"
#include "frame_decode.h"

class TBusDatabases {
 public:
  // The files the template's frames are bound to, in the order of the
  // frames; read anew when the list differs from the last one given.
  // True when it did.
  bool SetTemplateFiles(const std::vector<std::string>& files);
  // The next SetTemplateFiles reads its files anew, the same or not.
  void ReadTemplatesAgain() { stale_ = true; }
  // Reads the file as the operator's database: "" when it reads, else why
  // not (the database before stays).
  std::string Open(const std::string& path);
  void CloseOpened();

  const TMessageIndex& Index() const { return index_; }
  bool HasOpened() const { return opened_ != nullptr; }
  // "powertrain.dbc (template), device.dbc": every database the index
  // holds, by file name; "" for none.
  std::string Names() const;
  // The files the template names that cannot be read, with why.
  const std::vector<std::string>& Problems() const { return problems_; }
  // Grows whenever the index changes: the message pointers of before are
  // gone then.
  uint64_t Generation() const { return generation_; }

 private:
  struct TRead {
    std::string File;
    TDbcRead Read;
  };
  void Rebuild();

  std::vector<std::string> templateFiles_;
  bool stale_ = false;
  std::vector<std::unique_ptr<TRead>> template_;
  std::unique_ptr<TRead> opened_;
  std::vector<std::string> problems_;
  TMessageIndex index_;
  uint64_t generation_ = 0;
};
