// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// The save's steps over the stand-in file calls: what Wine cannot show of the Windows save
// (a flush before the move, a hold on the new file, a refused protection) and what no real
// file system here makes happen on demand.
#include <gtest/gtest.h>

#include <string>

#include "certificate_save.h"
#include "fake_certificate_file.h"

namespace {

const unsigned char Certificate[] = {0x30, 0x82, 0x01, 0x0a, 0x02, 0x01, 0x01};
const std::string CertificateText(reinterpret_cast<const char*>(Certificate),
                                  sizeof Certificate);

class CertificateSave : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeCertificateFile(); }
  void TearDown() override { ResetFakeCertificateFile(); }
  SaveOutcome Save() { return SaveCertificateFile("server.der", Certificate, sizeof Certificate); }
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

TEST_F(CertificateSave, HoldThatEndsWithinTheWaitIsWaitedFor) {
  FileScript.movesHeld = 19;
  EXPECT_EQ(Save(), CertificateSaved);
  std::string expected = "open sync(7) keep";
  for (int i = 0; i < 19; ++i) expected += " place pause";
  EXPECT_EQ(FileScript.calls, expected + " place");
  EXPECT_EQ(FileScript.clock, 950u);
}

TEST_F(CertificateSave, HoldThatOutlastsTheWaitFailsWithoutAWriteInPlace) {
  // Then the move finds what the hold hid: a folder that lets no file take the path's place.
  for (FileFailure last : {FileInUse, AccessRefused}) {
    ResetFakeCertificateFile();
    FileScript.movesHeld = last == FileInUse ? -1 : 20;
    FileScript.placeFailure = last;
    SaveOutcome outcome = Save();
    std::string expected = "open sync(7) keep";
    for (int i = 0; i < 20; ++i) expected += " place pause";
    if (last == FileInUse) {
      EXPECT_EQ(outcome, CertificateNotWritten);
      EXPECT_EQ(FileScript.calls, expected + " place discard");
      EXPECT_EQ(FileScript.clock, 1000u);
    } else {
      EXPECT_EQ(outcome, CertificateSaved);
      EXPECT_EQ(FileScript.calls, expected + " place discard in-place");
      EXPECT_EQ(InPlaceBytesWritten(), CertificateText);
    }
  }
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
