// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// The save's steps over the stand-in file calls: what Wine cannot show of the Windows save
// (a flush before the move, a hold on the new file, a refused protection) and what no real
// file system here makes happen on demand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "certificate_save.h"
#include "fake_certificate_file.h"

namespace {

const unsigned char Certificate[] = {0x30, 0x82, 0x01, 0x0a, 0x02, 0x01, 0x01};
const std::string CertificateText(reinterpret_cast<const char*>(Certificate),
                                  sizeof Certificate);

// Where the clock stands when a save starts: far from 0, where a wait measured from a wrong
// reading would show, and just before the Windows clock wraps (every 49.7 days), so that the
// wait spans the wrap.
const uint32_t ClockStarts[] = {123456789u, 0xFFFFFFFFu - 30u};

// The calls of a step tried again while held: the step, a pause, the step again...
std::string Tries(const std::string& step, int pauses) {
  std::string calls;
  for (int i = 0; i < pauses; ++i) calls += " " + step + " pause";
  return calls + " " + step;
}

class CertificateSave : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeCertificateFile(); }
  void TearDown() override { ResetFakeCertificateFile(); }
  SaveOutcome Save() {
    // Whatever the buffer held before, the save says what it left behind.
    snprintf(staged, sizeof staged, "from an earlier save");
    return SaveCertificateFile("server.der", Certificate, sizeof Certificate, staged,
                               sizeof staged);
  }
  std::string LeftBehind() const { return staged; }
  char staged[StagedNameSize];
};

TEST_F(CertificateSave, NewFileReachesTheDiskAndTakesTheProtectionBeforeItsMove) {
  EXPECT_EQ(Save(), CertificateSaved);
  EXPECT_EQ(FileScript.calls, "open sync(7) keep place");
  EXPECT_EQ(StagedBytesWritten(), CertificateText);
}

TEST_F(CertificateSave, PathWrittenInPlaceIsNeverSynced) {
  // A pipe's sync waits for its reader, a console's fails.
  FileScript.stages = false;
  EXPECT_EQ(Save(), CertificateSaved);
  EXPECT_EQ(FileScript.calls, "open in-place");
  EXPECT_EQ(InPlaceBytesWritten(), CertificateText);
}

TEST_F(CertificateSave, FailedSyncIsAFailedWriteAndLeavesTheOldFile) {
  for (FileFailure sync : {DiskFull, OtherFileFailure}) {
    ResetFakeCertificateFile();
    FileScript.sync = sync;
    EXPECT_EQ(Save(), sync == DiskFull ? DiskFullOnSave : CertificateNotWritten);
    EXPECT_EQ(FileScript.calls, "open sync(7) discard");
  }
}

TEST_F(CertificateSave, OpenFailureIsReportedByTheSystemsCause) {
  // A pipe that no one reads was there, and it is the write to it that failed.
  const struct {
    FileFailure failure;
    SaveOutcome outcome;
  } cases[] = {{DiskFull, DiskFullOnSave},
               {OtherFileFailure, FileNotCreated},
               {AccessRefused, FileNotCreated},
               {NoReader, CertificateNotWritten}};
  for (const auto& c : cases) {
    ResetFakeCertificateFile();
    FileScript.openFailure = c.failure;
    EXPECT_EQ(Save(), c.outcome) << c.failure;
    EXPECT_EQ(FileScript.calls, "open");
    EXPECT_EQ(LeftBehind(), "");
  }
}

TEST_F(CertificateSave, HoldThatEndsWithinTheWaitIsWaitedFor) {
  for (uint32_t start : ClockStarts) {
    ResetFakeCertificateFile();
    FileScript.clock = start;
    FileScript.movesHeld = 19;
    EXPECT_EQ(Save(), CertificateSaved);
    EXPECT_EQ(FileScript.calls, "open sync(7) keep" + Tries("place", 19));
    EXPECT_EQ(FileScript.clock - start, 950u) << start;
    EXPECT_EQ(LeftBehind(), "");
  }
}

TEST_F(CertificateSave, HoldThatOutlastsTheWaitFailsWithoutAWriteInPlace) {
  // Then the move finds what the hold hid: a folder that lets no file take the path's place.
  for (uint32_t start : ClockStarts) {
    for (FileFailure last : {FileInUse, AccessRefused}) {
      ResetFakeCertificateFile();
      FileScript.clock = start;
      FileScript.movesHeld = last == FileInUse ? -1 : 20;
      FileScript.placeFailure = last;
      SaveOutcome outcome = Save();
      std::string expected = "open sync(7) keep" + Tries("place", 20) + " discard";
      EXPECT_EQ(FileScript.clock - start, 1000u) << start;
      if (last == FileInUse) {
        EXPECT_EQ(outcome, CertificateNotWritten);
        EXPECT_EQ(FileScript.calls, expected);
      } else {
        EXPECT_EQ(outcome, CertificateSaved);
        EXPECT_EQ(FileScript.calls, expected + " in-place");
        EXPECT_EQ(InPlaceBytesWritten(), CertificateText);
      }
      EXPECT_EQ(LeftBehind(), "");
    }
  }
}

TEST_F(CertificateSave, NewFileHeldAfterAFailedMoveIsRemovedWithinTheWaitOrNamed) {
  // A scanner that holds the new file, sharing no deletion, for the whole wait of the move.
  const struct {
    int discardsHeld;
    FileFailure discardFailure;
    int pauses;
    std::string left;
  } cases[] = {{3, NoFileFailure, 3, ""},
               {-1, NoFileFailure, 20, "server.der.new"},
               {0, OtherFileFailure, 0, "server.der.new"}};
  for (uint32_t start : ClockStarts) {
    for (const auto& c : cases) {
      ResetFakeCertificateFile();
      FileScript.clock = start;
      FileScript.movesHeld = -1;
      FileScript.discardsHeld = c.discardsHeld;
      FileScript.discardFailure = c.discardFailure;
      EXPECT_EQ(Save(), CertificateNotWritten);
      EXPECT_EQ(FileScript.calls,
                "open sync(7) keep" + Tries("place", 20) + Tries("discard", c.pauses));
      EXPECT_EQ(FileScript.clock - start, 1000u + 50u * c.pauses) << start;
      EXPECT_EQ(LeftBehind(), c.left);
    }
  }
  // A folder that refused the move still takes the bytes in place; the new file is named.
  ResetFakeCertificateFile();
  FileScript.placeFailure = AccessRefused;
  FileScript.discardsHeld = -1;
  EXPECT_EQ(Save(), CertificateSaved);
  EXPECT_EQ(FileScript.calls, "open sync(7) keep place" + Tries("discard", 20) + " in-place");
  EXPECT_EQ(InPlaceBytesWritten(), CertificateText);
  EXPECT_EQ(LeftBehind(), "server.der.new");
}

TEST_F(CertificateSave, RefusalToReplaceOrToCopyTheProtectionWritesInPlace) {
  for (bool atTheMove : {true, false}) {
    ResetFakeCertificateFile();
    (atTheMove ? FileScript.placeFailure : FileScript.keepProtection) = AccessRefused;
    EXPECT_EQ(Save(), CertificateSaved);
    EXPECT_EQ(FileScript.calls, atTheMove ? "open sync(7) keep place discard in-place"
                                          : "open sync(7) keep discard in-place");
    EXPECT_EQ(InPlaceBytesWritten(), CertificateText);
    ResetFakeCertificateFile();
    (atTheMove ? FileScript.placeFailure : FileScript.keepProtection) = AccessRefused;
    FileScript.inPlaceOpens = false;
    EXPECT_EQ(Save(), CertificateNotWritten);
  }
}

TEST_F(CertificateSave, OtherFailureOfTheProtectionOrTheMoveLeavesTheOldFile) {
  for (bool atTheMove : {true, false}) {
    for (FileFailure failure : {DiskFull, OtherFileFailure}) {
      ResetFakeCertificateFile();
      (atTheMove ? FileScript.placeFailure : FileScript.keepProtection) = failure;
      EXPECT_EQ(Save(), failure == DiskFull ? DiskFullOnSave : CertificateNotWritten);
      EXPECT_EQ(FileScript.calls,
                atTheMove ? "open sync(7) keep place discard" : "open sync(7) keep discard");
    }
  }
}

}  // namespace
