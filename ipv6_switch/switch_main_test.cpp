// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_registry.h"
#include "recording_console.h"
#include "switch_main.h"

namespace {

const std::string Rule = "\n\n****************************************************************";
// The name comes from BrellowProgramName, not from argv[0], which Run sets to renamed.exe.
const std::string UsageBody =
    "\n\n\n Usage: \n\t BrellowCli.exe [-e | -d | -s | -h]  "
    "\n\n\n Examples:\n"
    "\n\t // Display this help screen\n\t BrellowCli.exe"
    "\n\n\t // Enable IPv6 on this system\n\t BrellowCli.exe -e"
    "\n\n\t // Disable IPv6 on this system\n\t BrellowCli.exe -d"
    "\n\n\t // Display the current Status of IPv6\n\t BrellowCli.exe -s"
    "\n\n\t // Show this help screen\n\t BrellowCli.exe -h"
    "\n\n";
const std::string Usage =
    Rule + "\n\n    Brellow v1.5 by Quennet\n\n    http://www.quennet.example/brellow" + Rule +
    UsageBody;
const std::string Invalid =
    "\n\n Error: Invalid input parameters. Kindly see the above examples and try again.\n\n";
// The guard's message followed by the key prompt, as printed when the guard waits.
const std::string Guard =
    "\n This is a console application. Kindly Run it from the CMD Prompt as Administrator!"
    "\n\n Press any key to exit....\n";

class SwitchMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecordingConsole();
    ResetFakeRegistry();
    // A non-empty prompt, under which the guard does not wait; the guard test clears it.
    Console.prompt = "$P$G";
  }
  // Builds a null-terminated argv with a program name first, so argc counts that name as the C
  // runtime does.
  static void Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    std::string name = "renamed.exe";
    argv.push_back(&name[0]);
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    RunSwitch(static_cast<int>(arguments.size() + 1), argv.data());
  }
};

TEST_F(SwitchMainTest, UsageScreenWithColours) {
  Run({});
  EXPECT_EQ(Console.transcript,
            "<15>" + Rule + "\n\n    Brellow v1.5 by Quennet\n\n    http://www.quennet.example/brellow" +
                "<15>" + Rule + "<15><10>" + UsageBody + "<15><15>");
  // A prompt is set, so the usage run ends without waiting for a key.
  EXPECT_EQ(Console.keyWaits, 0);
  EXPECT_TRUE(Registry.calls.empty());
}

TEST_F(SwitchMainTest, WithoutPromptTheGuardWaitsThenTheSavedAttributeReturns) {
  // Both a missing prompt and an empty one make the guard wait, once each.
  const char* prompts[] = {nullptr, ""};
  for (const char* prompt : prompts) {
    SetUp();
    Console.prompt = prompt;
    Console.attribute = 0x17;
    Run({});
    EXPECT_EQ(Console.text, Usage + Guard);
    EXPECT_EQ(Console.keyWaits, 1);
    const std::string& t = Console.transcript;
    // 12 is the length of the tags "<31><12>" before the guard and "<31>" after it.
    EXPECT_EQ(t.substr(t.size() - Guard.size() - 12), "<31><12>" + Guard + "<31>");
  }
}

TEST_F(SwitchMainTest, EachOptionAloneRunsItsOperationWhateverItsCase) {
  const struct {
    const char* option;
    std::vector<std::string> calls;
    std::string written;
  } cases[] = {
      {"-e", {"create", "query", "set", "close"}, DwordData(0)},
      {"-E", {"create", "query", "set", "close"}, DwordData(0)},
      {"-d", {"create", "query", "set", "close"}, DwordData(0xFFFFFFFF)},
      {"-D", {"create", "query", "set", "close"}, DwordData(0xFFFFFFFF)},
      {"-s", {"open", "query", "close"}, ""},
      {"-S", {"open", "query", "close"}, ""},
      {"-h", {}, ""},
      {"-H", {}, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    Console.prompt = nullptr;  // only the run without arguments guards
    Run({c.option});
    EXPECT_EQ(Registry.calls, c.calls) << c.option;
    EXPECT_EQ(Registry.writtenData, c.written) << c.option;
    EXPECT_EQ(Console.keyWaits, 0);
    // No lone valid option, in either case, leads to an error.
    EXPECT_EQ(Console.text.find("Error"), std::string::npos) << c.option;
  }
  // One more run to check that -H prints the usage screen and nothing else.
  SetUp();
  Run({"-H"});
  EXPECT_EQ(Console.text, Usage);
}

TEST_F(SwitchMainTest, AnyOtherCommandLineIsReportedAndTouchesNoRegistry) {
  // Near misses: other prefixes, extra characters, a trailing space, a second argument, and bytes
  // that are non-ASCII or control characters.
  const std::vector<std::vector<std::string>> commandLines = {
      {"/e"}, {"--e"}, {"-ex"}, {"e"}, {""}, {"-"}, {"-e "}, {"-e", "x"}, {"-h", "-h"},
      {"-s", "-s", "-s"}, {"-e\xC9"}, {"\re"},
  };
  for (const auto& commandLine : commandLines) {
    SetUp();
    Console.prompt = nullptr;
    Run(commandLine);
    EXPECT_EQ(Console.text, Usage + Invalid) << commandLine[0];
    EXPECT_TRUE(Registry.calls.empty()) << commandLine[0];
    // Rejected before any operation runs, so IsWow64 is never asked.
    EXPECT_EQ(Registry.wow64Checks, 0);
    EXPECT_EQ(Console.keyWaits, 0);
  }
}

TEST_F(SwitchMainTest, NoArgumentVectorAtAllIsInvalidInput) {
  // argc 0 leaves the option empty, which matches nothing and is reported as invalid.
  char* argv[] = {nullptr};
  RunSwitch(0, argv);
  EXPECT_EQ(Console.text, Usage + Invalid);
  EXPECT_TRUE(Registry.calls.empty());
}

}  // namespace
