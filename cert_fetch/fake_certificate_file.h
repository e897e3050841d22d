// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Test stand-in for the certificate file's platform calls and the clock: each call answers as
// the script says and is recorded in order, and a pause moves the clock on by its length. The
// streams write to memory.
#ifndef CERT_FETCH_FAKE_CERTIFICATE_FILE_H
#define CERT_FETCH_FAKE_CERTIFICATE_FILE_H

#include <string>

#include "certificate_file.h"

struct FakeCertificateFile {
  bool stages = true;  // whether OpenCertificateFile makes a new file or opens the path
  // What OpenCertificateFile fails with, leaving the name of a new file as it found it;
  // NoFileFailure: it opens.
  FileFailure openFailure = NoFileFailure;
  FileFailure sync = NoFileFailure;
  FileFailure keepProtection = NoFileFailure;
  // How many moves find the file held (FileInUse); -1 for every one. Then placeFailure.
  int movesHeld = 0;
  FileFailure placeFailure = NoFileFailure;
  bool inPlaceOpens = true;
  // How many removals of the new file find it held (FileInUse); -1 for every one. Then
  // discardFailure.
  int discardsHeld = 0;
  FileFailure discardFailure = NoFileFailure;

  // The calls, one word each: "open", "sync", "keep", "place", "pause", "discard",
  // "in-place". "sync" carries the bytes that the runtime had flushed by then.
  std::string calls;
  uint32_t clock = 0;  // milliseconds
};

extern FakeCertificateFile FileScript;
// What the new file's stream and the path's own stream received, once closed.
std::string StagedBytesWritten();
std::string InPlaceBytesWritten();
// A fresh script; closes any stream of the last one.
void ResetFakeCertificateFile();

#endif
