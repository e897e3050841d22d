// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_network.h"
#include "fetcher_main.h"
#include "recording_console.h"
#include "run_fetch.h"
#include "stand_in_calls.h"
#include "tls_answer.h"
#include "worker_thread.h"

namespace {

// Every run that gets past the network start prints these lines, up to the address check.
const std::string Start =
    "\n\n\n[*] Initializing Tarnwick\n\t Success\n\n\n[*] Checking the validity of Host Address";
// This line is printed only when the address is not a dotted IPv4 address.
const std::string Lookup = "\n\n\n[*] Getting IP Address for the specified host name";

const std::string Rule = "\n\n" + std::string(64, '*');
// PrintBanner writes this first. RunLines checks it and strips it, so each test compares only the
// run's own lines.
const std::string Banner =
    Rule + "\n\n    Tarnwick v2.0 by Quennet\n\n    http://www.quennet.example/tarnwick" + Rule;

// The run's own lines, after its banner.
std::string RunLines() {
  EXPECT_EQ(Console.text.substr(0, Banner.size()), Banner);
  return Console.text.substr(Banner.size());
}

// Each test starts with a fresh console and fake network. The output file is removed first, so
// FileExists sees only what this run created. The calls member holds FakeNetworkCalls for every
// test.
class RunFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecordingConsole();
    ResetFakeNetwork();
    // testing::TempDir ends in a path separator, so the file name is appended directly.
    path = testing::TempDir() + "run_fetch_test.der";
    remove(path.c_str());
  }
  bool FileExists() {
    FILE* file = fopen(path.c_str(), "rb");
    if (file != nullptr) fclose(file);
    return file != nullptr;
  }
  StandInCalls calls{FakeNetworkCalls};
  std::string path;
};

TEST_F(RunFetchTest, NetworkThatCannotStart) {
  Network.startFails = true;
  RunFetch("127.0.0.1", 443, path.c_str());
  // When the start fails, the error follows the initializing line with no Success, and no
  // connection is opened.
  EXPECT_EQ(RunLines(), "\n\n\n[*] Initializing Tarnwick\n\n\t Error: Network initialization failed.\n\n");
  EXPECT_EQ(Network.opens.load(), 0);
}

TEST_F(RunFetchTest, NameThatCannotBeLookedUp) {
  Network.lookupFinds = false;
  RunFetch("nowhere.example", 443, path.c_str());
  EXPECT_EQ(RunLines(), Start + Lookup +
                            "\n\n\t Error: Failed to get IP address for the specified server name. "
                            "Make sure you have entered valid server name or enter the IP "
                            "address directly.\n\n");
  // A failed lookup stops the run before any connection is opened and before any file is created.
  EXPECT_EQ(Network.opens.load(), 0);
  EXPECT_FALSE(FileExists());
}

TEST_F(RunFetchTest, ResolvedAddressIsWhatTheConnectionUses) {
  // With the first byte set to 10, the lookup should give 10.0.0.1. The failing connect ends the
  // run before any receive, which is enough to see the address used.
  Network.lookupAddress[0] = 10;
  Network.connectFails = true;
  RunFetch("server.example", 443, path.c_str());
  // The connection uses the resolved text in place of the host name.
  EXPECT_EQ(Network.connectedAddress, "10.0.0.1");
  EXPECT_NE(RunLines().find("\n\t Got IP Address of the server - 10.0.0.1"
                            "\n\n\n[*] Connecting to Server 10.0.0.1:443"),
            std::string::npos);
}

// A certificate of no bytes is none: the answer is refused and the old file stays as it was.
TEST_F(RunFetchTest, ZeroLengthCertificateIsRefusedAndTheOldFileKept) {
  const std::string oldBytes = "old certificate";
  // The old bytes are written first, so the test can show that a refused answer leaves them
  // untouched.
  std::ofstream(path, std::ios::binary) << oldBytes;
  Network.receives = {TlsAnswer({70, true, 0x0B, 0}, "") + std::string(10, '\0')};
  RunFetch("127.0.0.1", 443, path.c_str());
  const std::string refused =
      "\n\n\n[*] Downloading the SSL Certificate from the server\n\n\t Error: Improper response "
      "from server. Make sure that port number is valid & SSL Service is running on the "
      "Server.\n\n";
  // Only the tail is compared, because the connecting lines come before it.
  EXPECT_EQ(RunLines().substr(RunLines().size() - refused.size()), refused);
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), oldBytes);
  // The stream is closed before remove, since an open file cannot be deleted on Windows.
  kept.close();
  remove(path.c_str());
}

}  // namespace
