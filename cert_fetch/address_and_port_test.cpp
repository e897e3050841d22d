// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fake_network.h"
#include "host_address.h"
#include "port_text.h"
#include "stand_in_calls.h"

namespace {

// ConvertPortText is expected to saturate at INT_MAX or INT_MIN instead of wrapping, and
// ReadPortArgument to give 0 for anything outside 1 to 65535. For example, "65979" is 65536 + 443:
// it converts to 65979 and is refused, so its low 16 bits never become port 443.
TEST(PortText, ConvertsLikeTheClassicAtoiWithoutOverflowAndRefusesWhatIsNoTcpPort) {
  const struct {
    const char* text;
    int converted;
    int port;  // what the fetcher connects to; 0: refused
  } cases[] = {
      {"443", 443, 443},
      {"443abc", 443, 443},
      {" 443", 443, 443},
      {"\t\n 443", 443, 443},
      // Every blank of the classic reading, and the two characters beside them that are not.
      {"\r\v\f443", 443, 443},
      {"\b443", 0, 0},
      {"\x0e" "443", 0, 0},
      {"+443", 443, 443},
      {"1", 1, 1},
      {"65535", 65535, 65535},
      {"000000000000000000000443", 443, 443},
      {"0", 0, 0},
      {"abc", 0, 0},
      {"0x1BB", 0, 0},
      {"", 0, 0},
      {"+-443", 0, 0},
      {"- 443", 0, 0},
      // Numbers whose low 16 bits name another port, or one that a 32-bit wrap would bring
      // back to a valid port (4294967296 + 443).
      {"65536", 65536, 0},
      {"65979", 65979, 0},
      {"70000", 70000, 0},
      {"-1", -1, 0},
      {"-5", -5, 0},
      {"-443", -443, 0},
      {"2147483647", INT_MAX, 0},
      {"2147483648", INT_MAX, 0},
      {"4294967296", INT_MAX, 0},
      {"4294967739", INT_MAX, 0},
      {"99999999999", INT_MAX, 0},
      {"-2147483648", INT_MIN, 0},
      {"-2147483649", INT_MIN, 0},
      {"-99999999999999999999999", INT_MIN, 0},
  };
  for (const auto& c : cases) {
    // The input is printed in quotes so that a failing case shows any leading blanks or control
    // characters.
    EXPECT_EQ(ConvertPortText(c.text), c.converted) << '"' << c.text << '"';
    EXPECT_EQ(ReadPortArgument(c.text), c.port) << '"' << c.text << '"';
  }
}

// The table expects only digits and dots, at most three dots and at most 15 characters.
// "123456789012345" passes while a 16-digit text fails, and octet values are not range-checked.
TEST(DottedIPv4, TellsLiteralsFromHostNames) {
  const struct {
    const char* text;
    int literal;
  } cases[] = {
      {"192.0.2.1", 1},        {"127.0.0.1", 1},         {"1..2", 1},
      {"999.999.999.999", 1},  {"1234", 1},              {"", 1},
      {"...", 1},              {"123456789012345", 1},   {"1.2.3.4.5", 0},
      {"1234567890123456", 0}, {"10.0.0.1 ", 0},         {"a.b.c", 0},
      {"localhost", 0},        {"-1.2.3.4", 0},          {"1.2.3.4x", 0},
  };
  // An empty text counts as a literal here, as the table lists.
  for (const auto& c : cases) EXPECT_EQ(IsDottedIPv4(c.text), c.literal) << '"' << c.text << '"';
}

TEST(ResolveHost, GivesTheFirstAddressAsDottedText) {
  StandInCalls calls(FakeNetworkCalls);
  ResetFakeNetwork();
  // The last byte, 255, checks that a full byte prints as 255 in the dotted text.
  Network.lookupAddress[0] = 203;
  Network.lookupAddress[1] = 0;
  Network.lookupAddress[2] = 113;
  Network.lookupAddress[3] = 255;
  char buffer[128] = {};
  ASSERT_EQ(ResolveHost("server.example", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "203.0.113.255");

  // A failed lookup must return 0 and leave the caller's buffer as it was, so "kept" survives.
  Network.lookupFinds = false;
  char untouched[128] = "kept";
  EXPECT_EQ(ResolveHost("nowhere.example", untouched, sizeof untouched), 0);
  EXPECT_STREQ(untouched, "kept");
}

}  // namespace
