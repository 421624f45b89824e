#include "bus_view_picture.h"

#include <QAction>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "bus_table_model.h"
#include "bus_view.h"
#include "dbc_reader.h"
#include "form1.h"
#include "screenshot_steps.h"
#include "signal_codec.h"
#include "template_from_database.h"
#include "text_lines.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;

// The vehicle: the rest-bus (node Vehicle) that the template sends, and
// the device under test (Dash) that answers.
constexpr const char* kDatabase = R"(VERSION ""

NS_ :

BS_:

BU_: Vehicle Dash

BO_ 256 EngineData: 8 Vehicle
 SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Dash
 SG_ CoolantTemp : 16|8@1+ (1,-40) [-40|215] "degC" Dash
 SG_ ThrottlePos : 24|10@1+ (0.1,0) [0|100] "%" Dash
 SG_ EngineRunning : 34|1@1+ (1,0) [0|1] "" Dash
 SG_ EngineData_Counter : 48|4@1+ (1,0) [0|14] "" Dash
 SG_ EngineData_Checksum : 56|8@1+ (1,0) [0|255] "" Dash

BO_ 288 BrakeStatus: 6 Vehicle
 SG_ VehicleSpeed : 0|16@1+ (0.01,0) [0|655.35] "km/h" Dash
 SG_ BrakePressure : 16|10@1+ (0.2,-10) [-10|194.6] "bar" Dash
 SG_ BrakePedal : 26|1@1+ (1,0) [0|1] "" Dash
 SG_ Brake_Counter : 32|4@1+ (1,0) [0|15] "" Dash

BO_ 768 DashRequest: 3 Dash
 SG_ LightRequest : 0|2@1+ (1,0) [0|3] "" Vehicle
 SG_ Brightness : 8|8@1+ (0.5,0) [0|100] "%" Vehicle
 SG_ TargetTemp : 16|8@1+ (0.5,10) [16|30] "degC" Vehicle

BO_ 769 DashStatus: 4 Dash
 SG_ FuelLevel : 0|8@1+ (0.5,0) [0|100] "%" Vehicle
 SG_ WarningLamp : 8|2@1+ (1,0) [0|3] "" Vehicle
 SG_ Odometer : 10|22@1+ (0.1,0) [0|419430.3] "km" Vehicle

BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535;
BA_DEF_DEF_ "GenMsgCycleTime" 0;
BA_ "GenMsgCycleTime" BO_ 256 10;
BA_ "GenMsgCycleTime" BO_ 288 20;
BA_ "GenMsgCycleTime" BO_ 768 100;
BA_ "GenMsgCycleTime" BO_ 769 50;
VAL_ 768 LightRequest 0 "Off" 1 "Low" 2 "High" 3 "Auto" ;
VAL_ 769 WarningLamp 0 "Off" 1 "On" 2 "Blinking" 3 "SNA" ;
)";

using TValues = std::map<std::string, double>;

// One node's frame on the bus: at its period, its signals as the moment
// (seconds into the picture) and its count have them; or fixed bytes.
struct TSender {
  const char* Message;  // of the database, or nullptr for Bytes
  uint32_t CanId;
  std::vector<uint8_t> Bytes;
  TBusDirection Direction;
  int PeriodMs;
  int OffsetMs;
  std::function<TValues(double t, uint64_t n)> Values;
  uint64_t Sent = 0;
};

std::vector<TSender> Senders() {
  return {
      {"EngineData", 0x100, {}, TBusDirection::Tx, 10, 0,
       [](double t, uint64_t n) {
         return TValues{{"EngineSpeed", 812 + 46 * std::sin(t * 2.1)}, {"CoolantTemp", 88},
                        {"ThrottlePos", 11.6 + 1.5 * std::sin(t * 1.3)}, {"EngineRunning", 1},
                        {"EngineData_Counter", static_cast<double>(n % 15)}};
       }},
      {"BrakeStatus", 0x120, {}, TBusDirection::Tx, 20, 3,
       [](double t, uint64_t n) {
         return TValues{{"VehicleSpeed", 42.3 + 0.4 * std::sin(t)}, {"BrakePressure", 0}, {"BrakePedal", 0},
                        {"Brake_Counter", static_cast<double>(n % 16)}};
       }},
      // A proprietary frame of the device that the database does not know.
      {nullptr, 0x98FF1021, {0x00, 0x14, 0x62, 0x0F, 0x90, 0x57, 0x30, 0x4C}, TBusDirection::Rx, 200, 7, nullptr},
      {"DashRequest", 0x300, {}, TBusDirection::Rx, 100, 1,
       [](double, uint64_t) { return TValues{{"LightRequest", 3}, {"Brightness", 62.5}, {"TargetTemp", 21.5}}; }},
      {"DashStatus", 0x301, {}, TBusDirection::Rx, 50, 2,
       [](double t, uint64_t) {
         return TValues{{"FuelLevel", 63.5}, {"WarningLamp", 0}, {"Odometer", 48213.7 + t * 0.0117}};
       }},
  };
}

// When frame n of the sender is on the bus, in nanoseconds from the
// start: its period, and a few tens of microseconds of a real node's jitter.
int64_t DueNs(const TSender& s, uint64_t n) {
  return (s.OffsetMs + static_cast<int64_t>(n) * s.PeriodMs) * 1000000 +
         static_cast<int64_t>((n * 7919 + s.CanId) % 61) * 1000;
}

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The sender's frame at t seconds: its signals put in through the codec
// the signal table writes with, a checksum over the bytes before it.
TBusFrame FrameOf(const TDbcDatabase& db, const TSender& s, double t) {
  TBusFrame f;
  f.Frame.CanId = s.CanId;
  f.Direction = s.Direction;
  if (!s.Message) {
    f.Frame.Length = static_cast<uint8_t>(s.Bytes.size());
    std::copy(s.Bytes.begin(), s.Bytes.end(), f.Frame.Data);
    f.Frame.Data[0] = static_cast<uint8_t>(s.Sent);
    return f;
  }
  const TDbcMessage& m = *db.FindMessage(std::string(s.Message));
  f.Frame.Length = static_cast<uint8_t>(m.Length);
  for (const auto& [name, physical] : s.Values(t, s.Sent))
    for (const TDbcSignal& signal : m.Signals)
      if (signal.Name == name)
        WriteSignalBits(signal, static_cast<uint64_t>(std::llround((physical - signal.Offset) / signal.Factor)),
                        f.Frame.Data, f.Frame.Length);
  if (s.CanId == 0x100) {
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) sum += f.Frame.Data[i];
    f.Frame.Data[7] = static_cast<uint8_t>(sum ^ 0xFF);
  }
  return f;
}

// Template 4 from the database, for the rest-bus node, selected.
bool WriteTemplate(const QString& folder) {
  const fs::path root = folder.toLocal8Bit().toStdString();
  const std::string database = (root / "dbc" / "vehicle.dbc").string();
  fs::create_directories(root / "dbc");
  if (ReplaceFileWhole(database, kDatabase) != 0) return false;
  const TDatabaseTemplate made =
      TemplateFromDatabase({database, std::string("Vehicle"), 500000, (root / "TEMPLATES").string()});
  if (!made.Error.empty()) {
    std::fprintf(stderr, "pellarin-screenshot: %s\n", made.Error.c_str());
    return false;
  }
  return ReplaceFileWhole((root / "TEMPLATES" / "4.ini").string(), JoinLines(made.Lines)) == 0 &&
         ReplaceFileWhole((root / "orvane.set").string(), "can0\r\n0\r\n4\r\n0\r\n0\r\n") == 0;
}

void Expand(TBusView& view, const QString& id, const QString& direction) {
  const QAbstractItemModel& m = view.TableOrder();
  for (int row = 0; row < m.rowCount(); ++row)
    if (m.index(row, TBusTableModel::kId).data().toString() == id &&
        m.index(row, TBusTableModel::kDirection).data().toString() == direction)
      view.TableView->expand(m.index(row, 0));
}

}  // namespace

int BusViewPicture(const QString& folder, const char* pngPath) {
  if (!WriteTemplate(folder)) {
    std::fprintf(stderr, "pellarin-screenshot: cannot write the template of the bus view's picture\n");
    return 1;
  }
  const TDbcRead read = ReadDbc(kDatabase, "vehicle.dbc");
  TForm1 form(LinkBlock, folder, ReceiveRecord);
  form.show();
  form.BusView1->trigger();
  TBusView& view = *form.BusView;
  // What the worker says of a run on a SocketCAN interface at 500 kbit/s.
  TRunParams params;
  params.CanBaud = 500000;
  params.AdapterKind = akSocketCan;
  view.BeginRun(params);
  ReceiveRecord.Ability.store(TReceiveAbility::Receiving);
  ReceiveRecord.Status.State.store(TControllerState::ErrorActive);
  ReceiveRecord.Status.TxErrors.store(0);
  ReceiveRecord.Status.RxErrors.store(0);

  std::vector<TSender> senders = Senders();
  const int64_t steady0 = SteadyNs();
  const int64_t wall0 = WallNowNs();
  QTimer bus;
  QObject::connect(&bus, &QTimer::timeout, [&] {
    // The frames due since the last look, in the order of their times, as
    // the bus carried them.
    const int64_t now = SteadyNs() - steady0;
    std::vector<std::pair<int64_t, std::size_t>> due;
    for (std::size_t i = 0; i < senders.size(); ++i)
      for (uint64_t n = senders[i].Sent;; ++n) {
        const int64_t at = DueNs(senders[i], n);
        if (at > now) break;
        due.emplace_back(at, i);
      }
    std::sort(due.begin(), due.end());
    for (const auto& [at, i] : due) {
      TBusFrame f = FrameOf(read.Database, senders[i], static_cast<double>(at) / 1e9);
      f.WallNs = wall0 + at;
      f.Marks = kBusStamped;
      ReceiveRecord.Ring.Push(f);
      ++senders[i].Sent;
    }
  });
  bus.start(2);
  WaitFor([] { return false; }, 3200);
  Expand(view, QStringLiteral("100"), QStringLiteral("Tx"));
  Expand(view, QStringLiteral("300"), QStringLiteral("Rx"));
  WaitFor([] { return false; }, 400);
  bus.stop();
  const bool saved = view.grab().save(QString::fromLocal8Bit(pngPath), "PNG");
  if (!saved) std::fprintf(stderr, "pellarin-screenshot: cannot write %s\n", pngPath);
  form.close();
  return saved ? 0 : 1;
}
