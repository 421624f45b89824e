#pragma once
// The main window: the operator's controls, the four commands, the status
// display, the template and settings files as the window applies them, the
// message grid, and the start and end of the worker.

#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bus_load.h"
#include "grid_text.h"
#include "link_block.h"
#include "link_block_instance.h"
#include "receive_record_instance.h"
#include "trigger_record_instance.h"
#include "trigger_words.h"
#include "template_databases.h"
#include "signal_table.h"
#include "template_file.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFont;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QSpinBox;
class QTimer;
class TBusView;
class TByteEditor;
enum class TByteEditEnd;
class TDropDownComboBox;
class TStringGrid;
struct TSettingsValues;

class TForm1 : public QWidget {
 public:
  // programDir is the program's folder (empty: that of the program file).
  // TEMPLATES, orvane.set and the log files are kept there where the
  // operator may write it, else in the operator's own data folder.  The
  // runs put what they hear of the bus into receive.
  explicit TForm1(TLinkBlock& block = LinkBlock, const QString& programDir = {},
                  TReceiveRecord& receive = ReceiveRecord, TTriggerRecord& triggers = TriggerRecord);
  // The folder the operator's files are kept in, with its trailing '/'.
  const std::string& FilesFolder() const { return exeDir_; }
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  QPushButton* Button1;  // Start
  QLabel* Label1;        // status text
  QTimer* Timer1;
  QLabel* Label2;  // error text
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* Button2;  // Stop
  QLabel* Label5;
  TDropDownComboBox* ComboBox1;  // serial port, free text
  QPushButton* Button3;          // TO LOG
  QLabel* Label8;
  QCheckBox* CheckBox1;  // ALOG
  QCheckBox* CheckBox2;  // CLOG
  QSpinBox* SpinEdit1;   // CAN bit rate
  TDropDownComboBox* ComboBox2;  // adapter kind
  TStringGrid* StringGrid1;
  QLabel* Label12;
  TDropDownComboBox* ComboBox3;  // sample point
  QLabel* Label13;
  TDropDownComboBox* ComboBox4;  // SJW
  QLabel* Label14;
  TDropDownComboBox* ComboBox5;  // templates
  QLabel* Label6;
  QPushButton* Button4;  // LOAD
  // The bus load the enabled frames plan at CAN BAUD, and while a run goes
  // on what the frames counted over the last second took.
  QLabel* Label9;
  // The data phase of CAN FD frames with bit-rate switching, free text:
  // its bit rate ("none" or empty: none asked for) and sample point.
  QLabel* Label15;
  TDropDownComboBox* ComboBox6;  // data bit rate
  QLabel* Label16;
  TDropDownComboBox* ComboBox7;  // data sample point

  // Editing the table: the editor over a data byte cell, and the grid's
  // context menu with its keys.  Those that change the number of frames
  // are offered only while the table may be rewritten (TableWritable).
  TByteEditor* ByteEditor1;
  QMenu* PopupMenu1;
  QAction* EditFrame1;          // Enter
  QAction* EditByte1;           // F2: the marked cell
  QAction* AddFrame1;           // Insert
  QAction* DuplicateFrame1;     // Ctrl+D
  QAction* DeleteFrame1;        // Delete
  QAction* Copy1;               // Ctrl+C
  QAction* Paste1;              // Ctrl+V
  QAction* SaveTemplate1;       // Ctrl+S, anywhere in the window
  QAction* SaveAsNewTemplate1;  // Ctrl+Shift+S, anywhere in the window
  // How the next run logs and times its frames, kept in the settings file;
  // offered while no run is wanted.  The form of the CAN log is also the
  // menu of CLOG's right click.
  QMenu* CanLogFormatMenu1;
  QActionGroup* CanLogFormat1;  // one checked item a format, in kLogFormats' order
  QAction* PreciseTiming1;      // checkable: the worker spins for the whole run
  QAction* Receive1;            // checkable: the next run hears the bus (on unless turned off)
  QAction* NewTemplateFromRecording1;
  QAction* NewTemplateFromDatabase1;
  // Frames made from a database: the signal table of the selected frame,
  // and its message's name right of "Templates:".
  QAction* Signals1;  // F4
  TSignalTable* SignalTable1;
  QLabel* MessageName1;
  // What the runs hear of the bus, in a window of its own.
  QAction* BusView1;  // F5, anywhere in the window
  TBusView* BusView;

  void FormCreate();
  void Button1Click();
  void Timer1Timer();
  void Button2Click();
  void FormClose();
  void ComboBox1DropDown();
  void Button3Click();
  QString MyVersion() const;
  void LoadTemplate(int n);
  // Writes the settings lines and enable flags back into the template whose
  // frames are in the table, whichever entry the list shows now.
  void SaveTemplate();
  void StringGrid1DrawCell(QPainter& canvas, int col, int row, const QRect& rect);
  // Rewrites a proposed outer size by the resize rule and sizes the grid.
  void FormCanResize(int& newWidth, int& newHeight);
  void Button4Click();
  void EditFrame1Click();
  void EditByte1Click();
  void AddFrame1Click();
  void DuplicateFrame1Click();
  void DeleteFrame1Click();
  void Copy1Click();
  void Paste1Click();
  void SaveTemplate1Click();
  void SaveAsNewTemplate1Click();
  // Asks for a recording (a candump log or an ASC file), then as
  // NewTemplateFromRecording.
  void NewTemplateFromRecording1Click();
  // A template made from the recording at path, written as the next free
  // TEMPLATES/<n>.ini and loaded; the template whose frames were in the
  // table is saved first, as the close would save it.  Only while no run
  // is active.  A recording that cannot be read, or a table whose frames
  // belong to no template, gets an error box and changes nothing.
  void NewTemplateFromRecording(const std::string& path);
  // Asks for a database (a DBC file) and, where it names nodes, whose
  // messages to send, then as NewTemplateFromDatabase.
  void NewTemplateFromDatabase1Click();
  // A template made from the database (every message with a cycle time, or
  // those the node transmits), its frames bound to their messages, written
  // and loaded as NewTemplateFromRecording writes and loads one.
  void NewTemplateFromDatabase(const std::string& path, const std::optional<std::string>& node);
  // Shows the signal table beside the window.
  void Signals1Click();
  // Shows the bus view beside the window.
  void BusView1Click();
  void StringGrid1DblClick(int col, int row);
  void StringGrid1KeyText(const QString& text);
  void StringGrid1ContextPopup(const QPoint& globalPos);

  TLogFormat CanLogFormat() const;
  void SetCanLogFormat(TLogFormat format);

  // The close of the signals that end a session (no operator to ask):
  // frames that belong to no template are kept in a new one unasked.
  void CloseUnattended();

  // Where the port list looks for serial devices and CAN interfaces.
  std::filesystem::path PortSysRoot = "/sys";
  // True when the port text names a CAN network interface (can0), which
  // Start would run through SocketCAN.
  bool PortIsCanInterface() const;

  // The row check boxes, one per loaded slot (tests look at them).
  const std::vector<QCheckBox*>& RowBoxes() const { return rowBoxes_; }
  // True while the message table may be rewritten: no run is wanted and
  // the worker has ended the last one.
  bool TableWritable() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void SetUpSizing();
  void SetPortText(const QString& text);
  void SetFocusOrder();
  void EndWorker(bool handleEvents);
  // CAN BAUD as Start takes it: the field's text as a whole number, 0 when it is none.
  int32_t CanBaudValue() const;
  // The data phase as Start takes it; text that does not convert throws
  // the message for the operator.
  uint32_t DataBitRateValue() const;
  uint32_t DataSamplePointValue() const;
  // The data bit rate the bus load is planned at: 0 while the text is none
  // or does not convert.
  uint32_t PlannedDataBitRate() const;
  void CreateDataPhaseControls(const QFont& labelFont);
  // From the settings file: each value that was read.
  void SetDataPhase(std::optional<uint32_t> rate, std::optional<uint32_t> samplePoint);
  void DataPhaseSettings(TSettingsValues& values) const;
  // Tells, beside CAN BAUD, the rates the selected kind takes, or the rate
  // the adapter will really run at.
  void ShowBitRateNote();
  // The adapter kind applies to serial adapters only: its box is disabled
  // for a CAN interface, and says why.
  void ShowAdapterKindBox(bool running);
  // The adapter kind of the Hardw list (ak...); Ostrik when none is selected.
  uint8_t SelectedKind() const;

  // Status display.
  void ShowState();
  void ShowErrors();
  void ApplyLayout(uint16_t word);
  void ShowBusLoad(bool running);

  // Template list, templates, settings.
  void FillTemplateList(bool reportProblems = true);
  void ApplyTemplateSettings(const TTemplateContent& content);
  TTemplateSettings CurrentTemplateSettings() const;
  void ReadSettings();
  void WriteSettings();

  // Grid and row boxes.
  void SetUpGrid();
  void DiscardRowBoxes();
  void CreateRowBoxes();
  void PlaceRowBox(int row);
  void HideRowBoxesOutOfView();
  void SetClientSize(int width, int height);
  void RebuildRowBoxes();
  void SyncRowBoxes();

  // Run options.
  void CreateRunActions();
  void ShowCanLogFormat();

  // The bus view and what the window gives it: the template's databases,
  // the run's parameters at Start.
  void CreateBusView();
  std::vector<std::string> BoundDatabaseFiles() const;

  // Editing.
  void CreateGridActions();
  void UpdateGridActions();
  // A grid cell's tooltip: the frame's period and rules, and over the
  // count, what the count means for the adapter kind.
  QString CellHint(int col, int row) const;
  int CurrentFrame() const;  // the current row when it holds a frame, else -1
  void OpenByteEditor(int col, int row, const QString& typed);
  void ByteEditor1End(TByteEditEnd end);
  void FinishByteEdit();  // applies two digits typed, then closes
  void ApplyFrame(int k, const TFrameContent& frame);
  void RemoveLastByte(int k);
  bool BeginTableChange();
  // A made template's way into the table: what NewTemplateFromRecording
  // and NewTemplateFromDatabase share.  ReadyForNewTemplate checks and
  // saves the table it replaces ("from a recording" names the kind in its
  // messages); LoadNewTemplate writes the lines as the next free template
  // and loads it.
  bool ReadyForNewTemplate(const char* fromWhat);
  void LoadNewTemplate(const std::vector<std::string>& lines);
  // Signals: the table and the message name follow the selected frame; a
  // value set goes through the same edit path as a byte (ApplyFrame).
  void FollowSignals();
  // "Message EngineData of powertrain.dbc\n" for row k's tooltip, or "".
  std::string MessageHint(int k) const;
  TSignalTable::TOutcome SetFrameSignal(int k, int signal, const std::string& text);
  // What the loaded template's databases are found to lack, in an error box.
  void ShowBindingNotes(const std::vector<TTemplateFrame>& frames);
  void InsertFrames(int at, const std::vector<TTemplateFrame>& frames);
  // Triggers (form1_triggers.cpp).  The loaded template's, worked out
  // against its databases: "" or why the template is refused.
  std::string LoadTriggers(const std::vector<TTemplateFrame>& frames, const std::string& fileName);
  // After an edit: every row's trigger worked out again and stored; a row
  // whose trigger no longer works with its frame keeps the one it had.
  void StoreTriggers();
  // Row k's trigger as it works with the frame about to be stored.
  void StoreRowTriggers(int k, const TFrameContent& frame);
  // Row k as the frame dialog would leave it: "" or why its trigger
  // cannot work with this frame.
  std::string CheckTriggers(int k, const TFrameContent& frame, const TTriggerWords& words);
  // Row k's trigger words, as its tail holds them.
  TTriggerWords RowTriggers(int k) const;
  // The first enabled frame that needs to hear the bus on a port of this
  // kind that cannot, as a refusal for Start; "".
  std::string HearingStartRefusal(uint8_t kind) const;
  // What the grid marks of row k's trigger and following.
  TGridMarks GridMarksOf(int k) const;
  // Row k's tooltip lines of its trigger and following, or "".
  std::string TriggerRowHint(int k) const;
  std::vector<TTemplateFrame> SelectedFrames();
  // Asks for a title and writes the table into a new template; true once
  // it is written.
  bool SaveAsNewTemplate();
  bool WriteNewTemplate(const QString& title);
  // At the close: frames added while no template was loaded are offered a
  // new template (Save, Discard, Cancel).  False when the close is called off.
  bool KeepUnsavedFrames();

  TLinkBlock& block_;
  TReceiveRecord& receive_;
  TTriggerRecord& triggers_;
  std::string exeDir_;      // with its trailing '/'
  std::string filesError_;  // why the data folder could not be made ready
  TLoadedTemplate loaded_;
  TTemplateDatabases databases_;  // of the frames in the table, read from TEMPLATES/
  std::vector<QCheckBox*> rowBoxes_;
  bool positionLoaded_ = false;
  bool closing_ = false;
  bool workerEnded_ = false;
  bool unattended_ = false;
  TBusLoadMeter meter_;
  std::optional<double> measuredLoad_;
  int loadTicks_ = 0;
};
