// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "fake_certificate_file.h"

#include <cstdio>
#include <cstdlib>

#include "monotonic_clock.h"

FakeCertificateFile FileScript;

namespace {

// open_memstream keeps what was written, up to the last flush, in these.
char* StagedBytes = nullptr;
size_t StagedSize = 0;
char* InPlaceBytes = nullptr;
size_t InPlaceSize = 0;
// Moves and removals tried since the last reset, set against movesHeld and discardsHeld: with
// movesHeld 19, tries 1 to 19 answer FileInUse and the 20th answers placeFailure.
int MovesTried = 0;
int DiscardsTried = 0;

// Joins with one space and none in front, so the record reads "open sync(7) keep place".
void Record(const std::string& call) {
  if (!FileScript.calls.empty()) FileScript.calls += ' ';
  FileScript.calls += call;
}

void Release(char** bytes, size_t* size) {
  free(*bytes);
  *bytes = nullptr;
  *size = 0;
}

}  // namespace

void ResetFakeCertificateFile() {
  Release(&StagedBytes, &StagedSize);
  Release(&InPlaceBytes, &InPlaceSize);
  MovesTried = 0;
  DiscardsTried = 0;
  // The buffers are freed and the counters zeroed before the script is replaced, so the held
  // counts start again from the first try.
  FileScript = FakeCertificateFile();
}

FILE* OpenCertificateFile(const char* path, char* staged, size_t stagedSize,
                          FileFailure* failure) {
  Record("open");
  *failure = FileScript.openFailure;
  // A failed open returns before staged is written, so the name buffer keeps whatever the caller
  // left in it.
  if (*failure != NoFileFailure) return nullptr;
  if (!FileScript.stages) {
    staged[0] = '\0';
    return OpenCertificateFileInPlace(path, failure);
  }
  // The new file's name is the path plus ".new": "server.der" gives "server.der.new".
  snprintf(staged, stagedSize, "%s.new", path);
  return open_memstream(&StagedBytes, &StagedSize);
}

FILE* OpenCertificateFileInPlace(const char*, FileFailure* failure) {
  Record("in-place");
  *failure = FileScript.inPlaceOpens ? NoFileFailure : OtherFileFailure;
  return FileScript.inPlaceOpens ? open_memstream(&InPlaceBytes, &InPlaceSize) : nullptr;
}

FileFailure SyncCertificateFile(FILE*) {
  // open_memstream sets StagedSize only at a flush or close, so the number shows how many bytes
  // were flushed before the sync was asked for.
  Record("sync(" + std::to_string(StagedSize) + ")");
  return FileScript.sync;
}

FileFailure KeepTargetProtection(const char*, const char*) {
  Record("keep");
  return FileScript.keepProtection;
}

FileFailure PlaceCertificateFile(const char*, const char*) {
  Record("place");
  ++MovesTried;
  if (FileScript.movesHeld < 0 || MovesTried <= FileScript.movesHeld) return FileInUse;
  return FileScript.placeFailure;
}

FileFailure DiscardCertificateFile(const char*) {
  Record("discard");
  ++DiscardsTried;
  if (FileScript.discardsHeld < 0 || DiscardsTried <= FileScript.discardsHeld) return FileInUse;
  return FileScript.discardFailure;
}

// No sleep: the clock moves on by the pause's length, so 20 pauses of 50 ms add 1000, and as a
// uint32_t it may wrap while the difference of two readings stays right.
void PauseBeforeRetry(uint32_t milliseconds) {
  Record("pause");
  FileScript.clock += milliseconds;
}

void ClearStreamFailure() {}
FileFailure StreamFailure() { return OtherFileFailure; }

uint32_t MonotonicMilliseconds() { return FileScript.clock; }

std::string StagedBytesWritten() {
  return StagedBytes == nullptr ? "" : std::string(StagedBytes, StagedSize);
}

std::string InPlaceBytesWritten() {
  return InPlaceBytes == nullptr ? "" : std::string(InPlaceBytes, InPlaceSize);
}
