// The error box's text and the hook that tests put in its place.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "error_box.h"

namespace {

// Checks how an error's text is finished, and that an exception thrown inside Guarded reaches the
// installed hook as text instead of the caller.
TEST(ErrorBox, AddsAFullStopOnlyWhereNoneIs) {
  EXPECT_EQ(ErrorBoxText("File access denied"), "File access denied.");
  EXPECT_EQ(ErrorBoxText("'' is not a valid integer value."), "'' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText(""), ".");
}

TEST(ErrorBox, GuardedShowsAnEscapingFailureAndGoesOn) {
  std::vector<QString> shown;
  const TErrorBoxHook before = SetErrorBoxHook([&](const QString& text) { shown.push_back(text); });
  bool after = false;
  Guarded([] { throw std::runtime_error("I/O error 5"); });
  after = true;
  Guarded([] {});
  // The hook refers to the local vector, so the earlier one goes back before the test ends.
  SetErrorBoxHook(before);
  EXPECT_TRUE(after);
  EXPECT_EQ(shown, std::vector<QString>{"I/O error 5."});
}

}  // namespace
