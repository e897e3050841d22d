// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <cstring>

#include "fake_network.h"
#include "probe_record.h"
#include "stand_in_calls.h"

namespace {

// The 70 bytes that StartNetwork must leave in ProbeRecord, compared whole with memcmp after each
// build.
const unsigned char Expected[ProbeRecordLength] = {
    0x16, 0x03, 0x01, 0x00, 0x41, 0x01, 0x00, 0x00, 0x3D, 0x03, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x16, 0x00, 0x04, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x09, 0x00, 0x64,
    0x00, 0x62, 0x00, 0x03, 0x00, 0x06, 0x00, 0x13, 0x00, 0x12, 0x00, 0x63, 0x01, 0x00,
};

TEST(ProbeRecord, StartNetworkBuildsTheFixedSeventyBytes) {
  StandInCalls calls(FakeNetworkCalls);
  ResetFakeNetwork();
  // Filling the record with 0xEE first shows that StartNetwork wrote every one of its 70 bytes,
  // including those that are zero.
  memset(ProbeRecord, 0xEE, sizeof ProbeRecord);
  ASSERT_EQ(StartNetwork(), 1);
  EXPECT_EQ(0, memcmp(ProbeRecord, Expected, sizeof Expected));
  // A second build over a built record must leave exactly the same bytes.
  BuildProbeRecord();
  EXPECT_EQ(0, memcmp(ProbeRecord, Expected, sizeof Expected));
}

TEST(ProbeRecord, FailedStartLeavesTheRecordUnbuilt) {
  StandInCalls calls(FakeNetworkCalls);
  ResetFakeNetwork();
  Network.startFails = true;
  // Zeroed here, the record must still be all zero after the failed start, so the build never ran.
  memset(ProbeRecord, 0, sizeof ProbeRecord);
  EXPECT_EQ(StartNetwork(), 0);
  const unsigned char zero[ProbeRecordLength] = {};
  EXPECT_EQ(0, memcmp(ProbeRecord, zero, sizeof zero));
}

}  // namespace
