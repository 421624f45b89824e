// A frame's binding to its message, as words in its template line's tail:
// read back as written, kept by the line's own readers and writers, paths
// with blanks as one word, relative to the template's folder.

#include "database_binding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_test_helpers.h"
#include "frame_line.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(DatabaseBinding, PathsOfEveryKindTravelAsOneWordAndComeBackWhole) {
  // Each path but the first holds something that could spoil the word or its way back, such as
  // blanks, a tab, letters beyond ASCII or a '%'. The '%' of "%41" must be escaped too, or reading
  // would turn it into "A".
  const char* paths[] = {"powertrain.dbc", "../dbc/bus one.dbc", "/srv/dbc/100%/x.dbc", "tab\there.dbc",
                         "Übersicht (alt).dbc", "%41 stays %41"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const std::string words = BindingWords({"EngineData", path});
    // From "database=" to the end no blank or tab may stand, or the path would be more than one
    // word.
    EXPECT_EQ(words.find_first_of(" \t", words.find("database=")), std::string::npos) << words;
    EXPECT_EQ(BindingOf(" counter=1.0/4 " + words + " a comment"), (TFrameBinding{"EngineData", path}));
  }
  EXPECT_EQ(EncodedPath("my bus.dbc"), "my%20bus.dbc");
  EXPECT_EQ(DecodedPath("50%"), "50%") << "a '%' without two digits stands for itself";
  EXPECT_EQ(DecodedPath("a%2"), "a%2");
}

TEST(DatabaseBinding, ATailWithoutBothWordsBindsNothing) {
  EXPECT_FALSE(BindingOf("").Bound());
  EXPECT_FALSE(BindingOf(" from 600 frames 100 ms apart").Bound());
  EXPECT_FALSE(BindingOf(" message=EngineData").Bound());
  EXPECT_FALSE(BindingOf(" database=x.dbc").Bound());
  // Of repeated words the first of each kind counts, so A goes with x.dbc.
  EXPECT_EQ(BindingOf(" message=A database=x.dbc message=B database=y.dbc"), (TFrameBinding{"A", "x.dbc"}));
}

TEST(DatabaseBinding, TheWordsSurviveTheFrameLineAndAnEditOfItsBytesAndRules) {
  TTemplateFrame frame;
  std::string head = "1 0009 00000100 11 22 33";
  // Pads the head to its full width, so that the words after it are read as the tail and not as
  // data bytes.
  head.resize(kFrameLineHead, ' ');
  ASSERT_EQ(ReadFrameLine(head + " checksum=0:xor message=EngineData database=../dbc/power%20train.dbc", frame), "");
  frame.Data[1] = 0x99;
  frame.Rules.Counter = {true, 2, 0, 4, 0, 15, 1};
  const std::string line = FrameLineText(frame);
  TTemplateFrame again;
  ASSERT_EQ(ReadFrameLine(line, again), "") << line;
  EXPECT_EQ(again.Data[1], 0x99);
  EXPECT_EQ(again.Rules, frame.Rules);
  // Read from the line written anew: the added counter rule must bring its word without costing
  // the binding's.
  EXPECT_EQ(BindingOf(again.Tail), (TFrameBinding{"EngineData", "../dbc/power train.dbc"}));
}

TEST(DatabaseBinding, APathIsWrittenRelativeToTheTemplatesFolderWhereTheyShareMoreThanTheRoot) {
  TTestDir dir;
  fs::create_directories(dir.Path() / "bench" / "TEMPLATES");
  fs::create_directories(dir.Path() / "bench" / "dbc");
  const fs::path db = dir.Path() / "bench" / "dbc" / "bus one.dbc";
  WriteBytes(db, "VERSION \"\"\n");
  const std::string folder = (dir.Path() / "bench" / "TEMPLATES").string();
  EXPECT_EQ(PathFromTemplateFolder(folder, db.string()), "../dbc/bus one.dbc");
  EXPECT_EQ(PathFromTemplateFolder(folder, (dir.Path() / "bench" / "TEMPLATES" / "x.dbc").string()), "x.dbc");
  // With "/" as the folder the root is the one thing shared, so the path stays absolute. The
  // expected path is made canonical because the temporary folder may itself lie behind a symbolic
  // link.
  EXPECT_EQ(PathFromTemplateFolder("/", db.string()), fs::weakly_canonical(db).string()) << "no folder: in full";
  // A relative path is read in the template's folder, wherever that went.
  fs::rename(dir.Path() / "bench", dir.Path() / "moved");
  const std::string file = DatabaseFileOf((dir.Path() / "moved" / "TEMPLATES").string(), "../dbc/bus one.dbc");
  EXPECT_EQ(ReadBytes(file), "VERSION \"\"\n");
  // An absolute path ignores the folder, and without a folder a relative path stays as it is.
  EXPECT_EQ(DatabaseFileOf("/any/where", "/srv/x.dbc"), "/srv/x.dbc");
  EXPECT_EQ(DatabaseFileOf("", "x.dbc"), "x.dbc");
}

TEST(DatabaseBinding, ATemplatesFolderIsItsFilesParentAndNoneForAPipe) {
  TTestDir dir;
  WriteBytes(dir.Path() / "t.ini", "x\n");
  EXPECT_EQ(TemplateFolderOf((dir.Path() / "t.ini").string()), dir.Path().string());
  // The pipe's path has a parent, /dev, but that is no place for paths to be relative to; a
  // missing file gives none either.
  EXPECT_EQ(TemplateFolderOf("/dev/stdin"), "");
  EXPECT_EQ(TemplateFolderOf((dir.Path() / "none.ini").string()), "");
}

}  // namespace
