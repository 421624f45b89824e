// BA_DEF_, BA_DEF_REL_, BA_DEF_DEF_, BA_DEF_DEF_REL_, BA_ and BA_REL_.

#include <cmath>

#include "dbc_parser.h"
#include "quoted_text.h"

namespace {

struct TObjectWord {
  std::string_view Word;
  TDbcObject Object;
  bool Relation;
};

constexpr TObjectWord kObjectWords[] = {
    {"BU_", TDbcObject::Node, false},          {"BO_", TDbcObject::Message, false},
    {"SG_", TDbcObject::Signal, false},        {"EV_", TDbcObject::EnvVar, false},
    {"BU_BO_REL_", TDbcObject::NodeMessage, true}, {"BU_SG_REL_", TDbcObject::NodeSignal, true},
    {"BU_EV_REL_", TDbcObject::NodeEnvVar, true}};

const TObjectWord* ObjectWord(const TDbcLexeme& token) {
  if (token.Kind != TDbcToken::Word) return nullptr;
  for (const auto& w : kObjectWords)
    if (w.Word == token.Text) return &w;
  return nullptr;
}

bool IsRelation(TDbcObject o) {
  return o == TDbcObject::NodeMessage || o == TDbcObject::NodeSignal || o == TDbcObject::NodeEnvVar;
}

std::string Quoted(const std::string& name) { return "attribute " + QuotedText(name); }

}  // namespace

TDbcAttributeDef* TDbcParser::FindDef(const std::string& name, TDbcObject object) {
  const auto found = defs_.find({name, object});
  return found == defs_.end() ? nullptr : &db_.AttributeDefs[found->second];
}

// BA_DEF_ SG_ "GenSigStartValue" FLOAT 0 100000;
// BA_DEF_REL_ BU_SG_REL_ "GenSigTimeoutTime" INT 0 65535;
void TDbcParser::AttributeDef(bool relation) {
  const int line = Take().Line;
  TDbcAttributeDef def;
  def.Line = line;
  const TObjectWord* object = ObjectWord(tok_);
  if (object && object->Relation == relation) {
    def.Object = object->Object;
    Take();
  } else if (relation || tok_.Kind != TDbcToken::String) {
    Fail(relation ? "the relation BU_BO_REL_, BU_SG_REL_ or BU_EV_REL_"
                  : "the attribute's name in quotes, after BU_, BO_, SG_ or EV_ for an attribute of those");
  }
  def.Name = ExpectString("the attribute's name in quotes");
  const std::string type = ExpectName("the attribute's type: INT, HEX, FLOAT, STRING or ENUM");
  const std::string bounds = "the least and the greatest value of the " + Quoted(def.Name) + ", or ';'";
  if (type == "INT" || type == "HEX" || type == "FLOAT") {
    def.Type = type == "INT" ? TDbcAttributeType::Int : type == "HEX" ? TDbcAttributeType::Hex : TDbcAttributeType::Float;
    if (!AtSymbol(';')) {
      def.Min = ExpectNumber(bounds);
      def.Max = ExpectNumber(bounds);
    }
  } else if (type == "STRING") {
    def.Type = TDbcAttributeType::String;
  } else if (type == "ENUM") {
    def.Type = TDbcAttributeType::Enum;
    while (!AtSymbol(';')) {
      if (AtSymbol(',')) {
        Take();
        continue;
      }
      def.EnumNames.push_back(ExpectString("the names of the " + Quoted(def.Name) + "'s values in quotes, or ';'"));
    }
  } else {
    FailAt(line, "the " + Quoted(def.Name) + " has the type " + type + ", which is none of INT, HEX, FLOAT, STRING, ENUM");
  }
  ExpectSymbol(';', "';' after the " + Quoted(def.Name) + "'s definition");
  const auto key = std::make_pair(def.Name, def.Object);
  if (const auto twin = defs_.find(key); twin != defs_.end()) {
    Note(line, "the " + Quoted(def.Name) + " is defined again (first on line " +
                   std::to_string(db_.AttributeDefs[twin->second].Line) + "): this definition counts");
    db_.AttributeDefs[twin->second] = std::move(def);
    return;
  }
  defs_[key] = db_.AttributeDefs.size();
  db_.AttributeDefs.push_back(std::move(def));
}

// A value as its definition wants it: an ENUM's index (the file may give
// the name instead), a number for the number types, text for STRING.
bool TDbcParser::Convert(const TDbcAttributeDef& def, TDbcValue& value, int line, const std::string& where) {
  const std::string whose = "the " + Quoted(def.Name) + where;
  switch (def.Type) {
    case TDbcAttributeType::Enum:
      if (value.IsText) {
        for (std::size_t i = 0; i < def.EnumNames.size(); ++i)
          if (def.EnumNames[i] == value.Text) {
            value.IsText = false;
            value.Number = static_cast<double>(i);
            return true;
          }
        Note(line, whose + " is " + QuotedText(value.Text) + ", which its definition does not list: passed over");
        return false;
      }
      if (value.Number < 0 || value.Number != std::floor(value.Number) ||
          value.Number >= static_cast<double>(def.EnumNames.size())) {
        Note(line, whose + " is " + value.Text + ", but its definition lists " +
                       std::to_string(def.EnumNames.size()) + " values (counted from 0): passed over");
        return false;
      }
      return true;
    case TDbcAttributeType::String:
      value.IsText = true;
      return true;
    case TDbcAttributeType::Int:
    case TDbcAttributeType::Hex:
    case TDbcAttributeType::Float:
      if (value.IsText) {
        Note(line, whose + " is the text " + QuotedText(value.Text) + " where a number belongs: passed over");
        return false;
      }
      return true;
  }
  return false;
}

// BA_DEF_DEF_ "GenMsgCycleTime" 0;
void TDbcParser::AttributeDefault(bool relation) {
  const int line = Take().Line;
  const std::string name = ExpectString("the attribute's name in quotes");
  const TDbcValue value = ExpectValue("the default value of the " + Quoted(name) + ": a number or a text in quotes");
  ExpectSymbol(';', "';' after the default value");
  bool defined = false;
  for (auto& def : db_.AttributeDefs) {
    if (def.Name != name || IsRelation(def.Object) != relation) continue;
    defined = true;
    TDbcValue converted = value;
    if (Convert(def, converted, line, "'s default")) def.Default = std::move(converted);
  }
  if (!defined)
    Note(line, "a default for the " + Quoted(name) + ", which no " + (relation ? "BA_DEF_REL_" : "BA_DEF_") +
                   " defines: passed over");
}

// Keeps the value on its object, converted to its definition where there
// is one.  A value of an attribute that nothing defines is kept as the
// file wrote it: files made by hand often leave the definition out.
void TDbcParser::Store(TDbcAttributes& into, const std::string& name, TDbcObject object, TDbcValue value, int line,
                       const std::string& where) {
  if (const TDbcAttributeDef* def = FindDef(name, object)) {
    if (!Convert(*def, value, line, where)) return;
  } else {
    Note(line, "the " + Quoted(name) + where + " has no BA_DEF_: kept as written");
  }
  into[name] = std::move(value);
}

// BA_ "GenMsgCycleTime" BO_ 1234 100;
void TDbcParser::AttributeValue() {
  const int line = Take().Line;
  const std::string name = ExpectString("the attribute's name in quotes");
  const std::string value = "the " + Quoted(name) + "'s value: a number or a text in quotes";
  const TObjectWord* object = ObjectWord(tok_);
  if (object && object->Relation) object = nullptr;
  if (object) Take();
  const TDbcObject kind = object ? object->Object : TDbcObject::Network;
  std::string nodeOrVariable;
  uint32_t id = 0;
  std::string signal;
  if (kind == TDbcObject::Node || kind == TDbcObject::EnvVar)
    nodeOrVariable = ExpectName(kind == TDbcObject::Node ? "the node's name" : "the environment variable's name");
  if (kind == TDbcObject::Message || kind == TDbcObject::Signal)
    id = static_cast<uint32_t>(ExpectWhole("the message's identifier", 0xFFFFFFFFu));
  if (kind == TDbcObject::Signal) signal = ExpectName("the signal's name");
  TDbcValue v = ExpectValue(value);
  ExpectSymbol(';', "';' after the " + Quoted(name) + "'s value");
  switch (kind) {
    case TDbcObject::Network: Store(db_.Attributes, name, kind, std::move(v), line, " of the network"); break;
    case TDbcObject::Node:
      if (TDbcNode* n = NodeNamed(nodeOrVariable, line, "the " + Quoted(name)))
        Store(n->Attributes, name, kind, std::move(v), line, " of node " + nodeOrVariable);
      break;
    case TDbcObject::Message:
      if (TDbcMessage* m = MessageNamed(id, line, "the " + Quoted(name)))
        Store(m->Attributes, name, kind, std::move(v), line, " of message " + m->Name);
      break;
    case TDbcObject::Signal:
      if (TDbcSignal* s = SignalNamed(id, signal, line, "the " + Quoted(name)))
        Store(s->Attributes, name, kind, std::move(v), line, " of signal " + signal);
      break;
    default: break;  // environment variables: not kept
  }
}

// BA_REL_ "GenSigTimeoutTime" BU_SG_REL_ Brake SG_ 1234 Speed 500;
void TDbcParser::RelationValue() {
  const int line = Take().Line;
  TDbcRelationValue r;
  r.Attribute = ExpectString("the attribute's name in quotes");
  const TObjectWord* object = ObjectWord(tok_);
  if (!object || !object->Relation) Fail("the relation BU_BO_REL_, BU_SG_REL_ or BU_EV_REL_");
  Take();
  r.Object = object->Object;
  r.Node = ExpectName("the node's name");
  if (r.Object == TDbcObject::NodeSignal) {
    if (!AtWord("SG_")) Fail("SG_ before the message and signal of a BU_SG_REL_ value");
    Take();
  }
  if (r.Object == TDbcObject::NodeEnvVar) {
    r.Signal = ExpectName("the environment variable's name");
  } else {
    r.MessageId = static_cast<uint32_t>(ExpectWhole("the message's identifier", 0xFFFFFFFFu));
    if (r.Object == TDbcObject::NodeSignal) r.Signal = ExpectName("the signal's name");
  }
  r.Value = ExpectValue("the " + Quoted(r.Attribute) + "'s value: a number or a text in quotes");
  ExpectSymbol(';', "';' after the " + Quoted(r.Attribute) + "'s value");
  if (const TDbcAttributeDef* def = FindDef(r.Attribute, r.Object)) {
    if (!Convert(*def, r.Value, line, " of node " + r.Node)) return;
  } else {
    Note(line, "the " + Quoted(r.Attribute) + " of node " + r.Node + " has no BA_DEF_REL_: kept as written");
  }
  db_.Relations.push_back(std::move(r));
}
