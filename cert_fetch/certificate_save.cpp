// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "certificate_save.h"

#include <cstdio>

#include "certificate_file.h"
#include "monotonic_clock.h"

namespace {

// How long a program that holds the new file or the path open may keep the new file from
// taking the path's place, or from being removed, before the save gives up, and the pause
// between tries. A scanner or an indexer lets go of a file it looks at within a fraction of
// that.
const uint32_t HoldWaitMilliseconds = 1000;
const uint32_t RetryPauseMilliseconds = 50;

// Writes the bytes, then flushes and closes the stream; the first failure is what counts. A
// new file's bytes are also handed on to the disk before it is closed.
FileFailure WriteAndClose(FILE* file, const unsigned char* bytes, uint32_t size, bool staged) {
  ClearStreamFailure();
  FileFailure failure = NoFileFailure;
  if (size != 0 && fwrite(bytes, size, 1, file) != 1) failure = StreamFailure();
  // A close may report success although the bytes still buffered could not be written (some
  // runtimes do), so the flush is checked on its own first.
  if (fflush(file) != 0 && failure == NoFileFailure) failure = StreamFailure();
  if (staged && failure == NoFileFailure) failure = SyncCertificateFile(file);
  if (fclose(file) != 0 && failure == NoFileFailure) failure = StreamFailure();
  return failure;
}

// A pipe that no one reads was there to be written, so it is the write that failed.
SaveOutcome OutcomeOfOpen(FileFailure failure) {
  if (failure == DiskFull) return DiskFullOnSave;
  return failure == NoReader ? CertificateNotWritten : FileNotCreated;
}

SaveOutcome OutcomeAfterOpen(FileFailure failure) {
  if (failure == NoFileFailure) return CertificateSaved;
  return failure == DiskFull ? DiskFullOnSave : CertificateNotWritten;
}

// A step on the new file that another program's hold may refuse for a while.
typedef FileFailure (*StepOnNewFile)(const char* staged, const char* path);

FileFailure Discard(const char* staged, const char*) { return DiscardCertificateFile(staged); }

// Takes the step, trying again while another program holds one of the files. A hold that
// outlasts the wait fails the step. For the move, writing the file in place instead would not
// be all or nothing, and the holder may still be reading the old bytes.
FileFailure WhenFree(StepOnNewFile step, const char* staged, const char* path) {
  uint32_t start = MonotonicMilliseconds();
  for (;;) {
    FileFailure failure = step(staged, path);
    if (failure != FileInUse || MonotonicMilliseconds() - start >= HoldWaitMilliseconds) {
      return failure;
    }
    PauseBeforeRetry(RetryPauseMilliseconds);
  }
}

}  // namespace

SaveOutcome SaveCertificateFile(const char* path, const unsigned char* bytes, uint32_t size,
                                char* staged, size_t stagedSize) {
  FileFailure failure = NoFileFailure;
  FILE* file = OpenCertificateFile(path, staged, stagedSize, &failure);
  if (file == nullptr) {
    staged[0] = '\0';
    return OutcomeOfOpen(failure);
  }
  bool inPlace = staged[0] == '\0';
  failure = WriteAndClose(file, bytes, size, !inPlace);
  if (inPlace) return OutcomeAfterOpen(failure);
  if (failure == NoFileFailure) failure = KeepTargetProtection(staged, path);
  if (failure == NoFileFailure) failure = WhenFree(PlaceCertificateFile, staged, path);
  if (failure == NoFileFailure) {
    staged[0] = '\0';
    return CertificateSaved;
  }
  // The hold that kept the new file from its move may keep it from going too: a file that
  // stays is left named in staged, for the report.
  if (WhenFree(Discard, staged, path) == NoFileFailure) staged[0] = '\0';
  if (failure == AccessRefused) {
    // The folder keeps another file from taking the path's place, or the old file's
    // protection from being given to one, not the user from writing the file itself.
    file = OpenCertificateFileInPlace(path, &failure);
    if (file != nullptr) failure = WriteAndClose(file, bytes, size, false);
  }
  return OutcomeAfterOpen(failure);
}
