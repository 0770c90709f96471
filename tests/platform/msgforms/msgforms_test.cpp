// The message form: a framed box with the title and every line of the text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.hpp"
#include "msgforms/msgforms.h"

namespace {

// Draws one message form into the log file named by MSGFORMS_LOG and returns the whole file, so
// the tests can compare complete boxes. The variable belongs to the process and is set only around
// the call.
std::string show(const char *title, const char *text, const std::string &log) {
    gktest::set_env("MSGFORMS_LOG", log);
    EXPECT_EQ(msgforms_message_form(1, -1, -1, title, 3, "dutch801b", 30.0, text, 2, "dutch801i", 18.0, 3, 40), 0);
    gktest::unset_env("MSGFORMS_LOG");
    return gktest::file_bytes(log);
}

TEST(MessageForm, FramesTheTitleAndEachLine) {
    gktest::ScratchDir dir;
    // Blank lines at both ends of the text are dropped, and the longest line sets the box width.
    const std::string got = show("WARNING", "\n\nCan not copy a to b\nsecond line\n\n", dir.file("form.log"));
    EXPECT_EQ(got,
              "+-- WARNING ----------+\n"
              "| Can not copy a to b |\n"
              "| second line         |\n"
              "+---------------------+\n");
}

TEST(MessageForm, ShowsControlCharactersAsQuestionMarksAndAppends) {
    gktest::ScratchDir dir;
    const std::string log = dir.file("form.log");
    // This result is ignored; the second call returns both boxes because the log is appended to.
    show("NOTE", "x", log);
    const std::string got = show("NOTE", "bell\a esc\x1b[2J", log);
    EXPECT_EQ(got,
              "+-- NOTE --+\n"
              "| x        |\n"
              "+----------+\n"
              "+-- NOTE -------+\n"
              "| bell? esc?[2J |\n"
              "+---------------+\n");
}

}  // namespace
