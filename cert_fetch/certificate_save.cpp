#include "certificate_save.h"

#include <cstdio>

#include "certificate_file.h"

namespace {

// Writes the bytes, then flushes and closes the stream; the first failure is what counts.
FileFailure WriteAndClose(FILE* file, const unsigned char* bytes, uint32_t size) {
  ClearStreamFailure();
  FileFailure failure = NoFileFailure;
  if (size != 0 && fwrite(bytes, size, 1, file) != 1) failure = StreamFailure();
  // A close may report success although the bytes still buffered could not be written (some
  // runtimes do), so the flush is checked on its own first.
  if (fflush(file) != 0 && failure == NoFileFailure) failure = StreamFailure();
  if (fclose(file) != 0 && failure == NoFileFailure) failure = StreamFailure();
  return failure;
}

SaveOutcome OutcomeAfterOpen(FileFailure failure) {
  if (failure == NoFileFailure) return CertificateSaved;
  return failure == DiskFull ? DiskFullOnSave : CertificateNotWritten;
}

}  // namespace

SaveOutcome SaveCertificateFile(const char* path, const unsigned char* bytes, uint32_t size) {
  char staged[StagedNameSize];
  FileFailure failure = NoFileFailure;
  FILE* file = OpenCertificateFile(path, staged, sizeof staged, &failure);
  if (file == nullptr) return failure == DiskFull ? DiskFullOnSave : FileNotCreated;
  failure = WriteAndClose(file, bytes, size);
  if (staged[0] == '\0') return OutcomeAfterOpen(failure);
  if (failure == NoFileFailure) failure = PlaceCertificateFile(staged, path);
  if (failure == NoFileFailure) return CertificateSaved;
  DiscardCertificateFile(staged);
  if (failure == AccessRefused) {
    // The folder keeps another file from taking the path's place, not the user from writing
    // the file itself.
    file = OpenCertificateFileInPlace(path, &failure);
    if (file != nullptr) failure = WriteAndClose(file, bytes, size);
  }
  return OutcomeAfterOpen(failure);
}
