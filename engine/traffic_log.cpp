// STUB: replaced by the traffic-log implementation.
#include "traffic_log.h"
#include "worker.h"
void TTrafficLog::Add(uint32_t, std::string_view) {}
void TTrafficLog::Clear() {}
bool TTrafficLog::WriteTo(const std::string&, int&) { return true; }
void TTrafficLog::Discard() {}
std::string HexDump(const uint8_t*, int32_t, int32_t) { return "No Data"; }
std::string LogStamp(uint32_t) { return {}; }
std::string LogFileName(const std::tm&) { return {}; }
void TC1::LogLine(const std::string&) {}
void TC1::FlushLog() { Link->Command.fetch_and(static_cast<uint16_t>(~cmdFlushLog)); }
