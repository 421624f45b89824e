#pragma once
// The reader's inside (dbc_reader.h): one statement after another, each
// from its keyword, into the database.  A statement that does not read
// throws TDbcFault, which the reader turns into its message; nothing of
// it leaves the reader.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dbc_lexer.h"
#include "dbc_model.h"

struct TDbcFault {
  int Line = 0;
  std::string Text;
};

class TDbcParser {
 public:
  TDbcParser(std::string_view utf8, TDbcDatabase& db);
  void Run();  // throws TDbcFault

 private:
  // Tokens.
  const TDbcLexeme& Peek() const { return tok_; }
  TDbcLexeme Take();
  bool AtSymbol(char c) const;
  bool AtWord(std::string_view word) const;
  [[noreturn]] void Fail(const std::string& expected) const;  // "expected X, found <the token>"
  [[noreturn]] static void FailAt(int line, const std::string& text);
  void Note(int line, std::string text);
  void ExpectSymbol(char c, const std::string& what);
  std::string ExpectName(const std::string& what);
  std::string ExpectString(const std::string& what);
  double ExpectNumber(const std::string& what, std::string* digits = nullptr);  // with its sign
  uint64_t ExpectWhole(const std::string& what, uint64_t most);
  int64_t ExpectInteger(const std::string& what);  // VAL_'s raw values
  TDbcValue ExpectValue(const std::string& what);   // a number or a quoted text

  // Statements.
  void Statement();
  void SkipStatement(std::string_view keyword, int line);
  void Version();
  void NewSymbols();
  void BitTiming();
  void Nodes();
  void ValueTable();
  void Message();
  std::string Unusable(const TDbcMessage& message) const;
  void Signal();
  void MuxIndicator(TDbcSignal& signal);
  void Transmitters();
  void Comment();
  void AttributeDef(bool relation);
  void AttributeDefault(bool relation);
  void AttributeValue();
  void RelationValue();
  void ValueDescriptions();
  void SignalValueType();
  void MuxValues();
  TDbcValueNames ValuePairs();

  // Attributes.
  TDbcAttributeDef* FindDef(const std::string& name, TDbcObject object);
  bool Convert(const TDbcAttributeDef& def, TDbcValue& value, int line, const std::string& where);
  void Store(TDbcAttributes& into, const std::string& name, TDbcObject object, TDbcValue value, int line,
             const std::string& where);

  // The objects statements name; nullptr, with a note, when the file
  // defines none such.
  TDbcMessage* MessageNamed(uint32_t fileId, int line, const std::string& what);
  TDbcSignal* SignalNamed(uint32_t fileId, const std::string& name, int line, const std::string& what);
  TDbcNode* NodeNamed(const std::string& name, int line, const std::string& what);

  // After the last statement (dbc_finish.cpp).
  void Finish();
  void CheckLayout(TDbcMessage& message);
  void ResolveMultiplexing(TDbcMessage& message, std::size_t index);

  TDbcLexer lex_;
  TDbcLexeme tok_;
  TDbcDatabase& db_;
  std::unordered_map<uint32_t, std::size_t> byFileId_;
  std::unordered_map<uint32_t, std::size_t> byCanId_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::vector<std::unordered_map<std::string, std::size_t>> signalsOf_;
  std::unordered_map<std::string, std::size_t> nodes_;
  std::map<std::pair<std::string, TDbcObject>, std::size_t> defs_;
  // SG_MUL_VAL_: (message, signal) -> the multiplexor's name and its line.
  std::map<std::pair<std::size_t, std::size_t>, std::pair<std::string, int>> muxSwitch_;
  bool inMessage_ = false;  // the statement before was BO_ or SG_
  bool leavingOut_ = false;  // ... of a message left out: its signals are read and dropped
  // The identifiers of the messages left out: what the file says of them
  // is passed over without a note of its own.
  std::unordered_set<uint32_t> leftOutIds_;
};

// Keywords that open statements: a list of NS_ or BU_ ends at one, and a
// statement being passed over must end before one opens a line.
bool IsStatementKeyword(std::string_view word);
