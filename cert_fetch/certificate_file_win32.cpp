#include "certificate_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

const char StagedNamePrefix[] = "tnw";
// Attributes that make the system refuse to overwrite a file: such a file keeps refusing the
// save, as it did when the save wrote to it directly.
const DWORD GuardedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// ReplaceableTarget: a file with one name, which a new file may take the place of.
// InPlaceTarget: anything that is written to as it is (or refuses, as a plain open does).
enum TargetKind { NoTarget, ReplaceableTarget, InPlaceTarget };

TargetKind KindOfTarget(const char* path) {
  // Opening a name in the device space may connect to a pipe's server or claim a port: those
  // are written to as they are, without a look first.
  if (strncmp(path, "\\\\.\\", 4) == 0) return InPlaceTarget;
  // Asking for the attributes alone looks at the file without disturbing whoever has it
  // open, whatever they share.
  HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? NoTarget : InPlaceTarget;
  }
  TargetKind kind = InPlaceTarget;
  BY_HANDLE_FILE_INFORMATION information;
  // A new file would take only this one name of a file with several (hard links): the others
  // would keep the old bytes.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
      information.nNumberOfLinks <= 1 && (information.dwFileAttributes & GuardedAttributes) == 0) {
    kind = ReplaceableTarget;
  }
  CloseHandle(file);
  return kind;
}

// The folder of the path as GetTempFileNameA takes it: with its closing separator, "." for
// the current folder, and "X:." for the current folder of another drive.
bool FolderOf(const char* path, char* folder, size_t size) {
  size_t length = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) length = i + 1;
  }
  bool driveOnly = length == 2 && path[1] == ':';
  if (length + 2 > size) return false;
  memcpy(folder, path, length);
  if (length == 0 || driveOnly) folder[length++] = '.';
  folder[length] = '\0';
  return true;
}

bool MeansDiskFull(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// The folder lets no file be made there: no right to, or write-protected media.
bool MeansNoNewFile(unsigned long error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_NETWORK_ACCESS_DENIED ||
         error == ERROR_WRITE_PROTECT;
}

// Why the runtime's last open failed. It keeps the system's own code beside errno, which it
// maps to ENOSPC for only some of the codes that mean a full disk.
FileFailure OpenFailure() {
  return errno == ENOSPC || MeansDiskFull(_doserrno) ? DiskFull : OtherFileFailure;
}

FILE* OpenDirectly(const char* path, char* staged, FileFailure* failure) {
  staged[0] = '\0';
  return OpenCertificateFileInPlace(path, failure);
}

}  // namespace

FILE* OpenCertificateFile(const char* path, char* staged, size_t stagedSize,
                          FileFailure* failure) {
  *failure = NoFileFailure;
  TargetKind kind = KindOfTarget(path);
  if (kind == InPlaceTarget) return OpenDirectly(path, staged, failure);
  char folder[MAX_PATH];
  if (stagedSize < MAX_PATH || !FolderOf(path, folder, sizeof folder)) {
    *failure = OtherFileFailure;
    return nullptr;
  }
  // Makes the file under a name that no other file in the folder has. Some systems only
  // choose the name where the file cannot be made, and leave the open to find out.
  unsigned long error = 0;
  FILE* stream = nullptr;
  if (GetTempFileNameA(folder, StagedNamePrefix, 0, staged) == 0) {
    error = GetLastError();
  } else {
    ClearStreamFailure();
    stream = fopen(staged, "wb");
    if (stream != nullptr) return stream;
    error = errno == ENOSPC ? ERROR_DISK_FULL : _doserrno;
    DiscardCertificateFile(staged);
  }
  staged[0] = '\0';
  // The file in the folder may still be written, though no new one may be made beside it.
  if (kind == ReplaceableTarget && MeansNoNewFile(error)) {
    return OpenDirectly(path, staged, failure);
  }
  *failure = MeansDiskFull(error) ? DiskFull : OtherFileFailure;
  return nullptr;
}

FILE* OpenCertificateFileInPlace(const char* path, FileFailure* failure) {
  *failure = NoFileFailure;
  ClearStreamFailure();
  FILE* stream = fopen(path, "wb");
  if (stream == nullptr) *failure = OpenFailure();
  return stream;
}

FileFailure PlaceCertificateFile(const char* staged, const char* path) {
  if (MoveFileExA(staged, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return NoFileFailure;
  }
  DWORD error = GetLastError();
  if (MeansDiskFull(error)) return DiskFull;
  // Refused where the user may not delete the file, though perhaps still write it.
  return error == ERROR_ACCESS_DENIED ? AccessRefused : OtherFileFailure;
}

void DiscardCertificateFile(const char* staged) {
  if (staged[0] != '\0') DeleteFileA(staged);
}

void ClearStreamFailure() {
  errno = 0;
  _doserrno = 0;
  // Some runtimes keep the system's last error for a write that the system took only in
  // part, and the successful call leaves it as it was: cleared, it reads as no code.
  SetLastError(0);
}

FileFailure StreamFailure() {
  // A write that the system took only in part failed with no system code (the runtime sets
  // ENOSPC, nothing, or EINVAL for the missing code): a file on disk takes fewer bytes than
  // offered only when it has no room for more.
  if (_doserrno == 0) return DiskFull;
  return OpenFailure();
}
