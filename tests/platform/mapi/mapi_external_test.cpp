// The provider against a server started outside the test program, as the
// Windows leg runs its tests (the program under wine, the server beside
// it): the address comes from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "mapi/simple_mapi.h"
#include "smtp_fixture.hpp"
#include "wire_format.hpp"

namespace {

// Sends one message with a binary attachment through the MAPI calls and compares it with what the
// running server stored. The profile written first names the server's URL, and its path must be in
// the environment before logon. The session handle from logon then serves the send and the logoff,
// and the spool is read last.
TEST(MapiExternalServer, SendsThroughTheServerOfTheEnvironment) {
    const auto server = gktest::external_smtp_server();
    ASSERT_TRUE(server) << "run through gk_add_smtp_test(): SMTP_TEST_URL and SMTP_TEST_SPOOL are unset";
    // The later check for exactly one mail holds only if the spool starts empty.
    ASSERT_TRUE(server->received().empty());

    const std::string dir = server->spool + "/../client";
    std::string profiles = dir + "-profiles.ini", attachment = dir + "-result.txt";
    std::ofstream(profiles, std::ios::binary) << "[settings]\ndefault = t\n[profile t]\ntransport = smtp\ntls = none\n"
                                                 "sender = batch@example.org\nurl = " << server->url << "\n";
    // The length is explicit because the text holds a NUL: built from the pointer alone, the
    // string would stop after "two" at 8 bytes instead of 19.
    const std::string data("one\r\ntwo\0three\r\n.\r\n", 19);
    std::ofstream(attachment, std::ios::binary) << data;
#ifdef _WIN32
    _putenv_s("BATCHMAIL_MAPI_PROFILES", profiles.c_str());
#else
    setenv("BATCHMAIL_MAPI_PROFILES", profiles.c_str(), 1);
#endif

    LHANDLE h = 0;
    ASSERT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &h), SUCCESS_SUCCESS);
    char subject[] = "Batch results for ext", note[] = "note", rcpt[] = "rcpt@example.org";
    // The name carries a directory, yet the received attachment must be called just rvqbatch.txt.
    char name[] = "C:\\TEMP\\rvqbatch.txt";
    MapiRecipDesc recip{0, MAPI_TO, rcpt, nullptr, 0, nullptr};
    MapiFileDesc file{0, 0, 0, attachment.data(), name, nullptr};
    MapiMessage msg{0, subject, note, nullptr, nullptr, nullptr, 0, nullptr, 1, &recip, 1, &file};
    EXPECT_EQ(MAPISendMail(h, 0, &msg, 0, 0), SUCCESS_SUCCESS);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);

    const auto got = server->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].defects, "");
    EXPECT_EQ(got[0].subject, subject);
    EXPECT_EQ(got[0].rcpt_to, std::vector<std::string>{rcpt});
    ASSERT_EQ(got[0].attachments.size(), 1u);
    EXPECT_EQ(got[0].attachments[0].name, "rvqbatch.txt");
    EXPECT_EQ(got[0].attachments[0].data, data);
    expect_wire_format(got[0].raw);
}

} // namespace
