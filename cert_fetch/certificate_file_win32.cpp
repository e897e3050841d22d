// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "certificate_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace {

const char StagedNamePrefix[] = "tnw";
// Attributes that make the system refuse to overwrite a file: such a file keeps refusing the
// save, as it did when the save wrote to it directly.
const DWORD GuardedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What of the old file's attributes the new file takes. It keeps its own archive mark, so
// that a backup sees the new bytes; a file with the read-only, hidden or system attribute is
// never replaced; the offline one says the bytes are elsewhere; compression and encryption
// cannot be given this way.
const DWORD KeptAttributes = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;

// A permission list takes at most 64 KiB; the descriptor around it, a few bytes more. The old
// file's is kept for the new one, and the new one's own for deleting it if the move fails.
alignas(8) unsigned char TargetDacl[0x10000 + 64];
alignas(8) unsigned char StagedOwnDacl[0x10000 + 64];
bool HaveStagedOwnDacl = false;

// ReplaceableTarget: a file with one name, which a new file may take the place of.
// InPlaceTarget: anything that is written to as it is (or refuses, as a plain open does).
enum TargetKind { NoTarget, ReplaceableTarget, InPlaceTarget };

// A symbolic link or a junction: a reparse point that stands for another name. Other reparse
// points (a cloud file's placeholder, a deduplicated file) hold a file's bytes themselves, or
// fetch them, and the save replaces them as plain files. A search reads the tag from the
// folder without opening the file, and does not follow a link.
bool IsNameSurrogate(const char* path) {
  // A search takes these as wildcards and might find another file. No file name holds them.
  if (strpbrk(path, "*?<>\"") != nullptr) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

// Judged by an open for writing data, as the save's own open will be: the read-only
// attribute is only one of the things that refuse it, the file's permissions another.
bool MayBeWritten(const char* path) {
  HANDLE file = CreateFileA(path, FILE_WRITE_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  // Held by a program that lets no one else write it: the move tells, once it lets go.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

TargetKind KindOfTarget(const char* path) {
  // Opening a name in the device space may connect to a pipe's server or claim a port: those
  // are written to as they are, without a look first.
  if (strncmp(path, "\\\\.\\", 4) == 0) return InPlaceTarget;
  // A link, even one that leads nowhere, is written through, as POSIX does: a new file would
  // take the link's own place.
  if (IsNameSurrogate(path)) return InPlaceTarget;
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
  // A file that may not be written keeps refusing the save, even where its folder would let
  // a new file take its place.
  return kind == ReplaceableTarget && !MayBeWritten(path) ? InPlaceTarget : kind;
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

// The system's code for a failed step of the protection's copy or the move.
FileFailure FailureOfCode(DWORD error) {
  if (MeansDiskFull(error)) return DiskFull;
  return error == ERROR_ACCESS_DENIED ? AccessRefused : OtherFileFailure;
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

FileFailure SyncCertificateFile(FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return OtherFileFailure;
  // The runtime's flush hands the bytes to the system's cache only, and a move within one
  // folder is a rename, which MOVEFILE_WRITE_THROUGH does not flush. On a share, a full disk
  // or quota shows here rather than later, as a delayed write failure.
  if (FlushFileBuffers(handle) != 0) return NoFileFailure;
  return MeansDiskFull(GetLastError()) ? DiskFull : OtherFileFailure;
}

FileFailure KeepTargetProtection(const char* staged, const char* path) {
  HaveStagedOwnDacl = false;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A new file, or one removed meanwhile: nothing to keep.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? NoFileFailure : FailureOfCode(error);
  }
  DWORD kept = attributes & KeptAttributes;
  if (kept != 0) {
    DWORD own = GetFileAttributesA(staged);
    if (own == INVALID_FILE_ATTRIBUTES ||
        SetFileAttributesA(staged, (own & ~FILE_ATTRIBUTE_NORMAL) | kept) == 0) {
      return FailureOfCode(GetLastError());
    }
  }
  DWORD needed = 0;
  if (GetFileSecurityA(path, DACL_SECURITY_INFORMATION, TargetDacl, sizeof TargetDacl,
                       &needed) == 0) {
    DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED ? NoFileFailure : FailureOfCode(error);
  }
  if ((reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(TargetDacl)->Control & SE_DACL_PRESENT) ==
      0) {
    return NoFileFailure;  // a volume that keeps no permissions
  }
  if (GetFileSecurityA(staged, DACL_SECURITY_INFORMATION, StagedOwnDacl, sizeof StagedOwnDacl,
                       &needed) == 0) {
    return FailureOfCode(GetLastError());
  }
  HaveStagedOwnDacl = true;
  // Copied as it is, with its inherited entries marked as such and its protection from
  // inheritance: the new file sits in the old one's folder, under the same inheritance.
  if (SetFileSecurityA(staged, DACL_SECURITY_INFORMATION, TargetDacl) == 0) {
    DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED ? NoFileFailure : FailureOfCode(error);
  }
  return NoFileFailure;
}

FileFailure PlaceCertificateFile(const char* staged, const char* path) {
  if (MoveFileExA(staged, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return NoFileFailure;
  }
  DWORD error = GetLastError();
  // The new file is open in another program.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return FileInUse;
  // Refused where the user may not delete the file, though perhaps still write it; and also
  // while any program has the file open, whatever it shares. An open for deleting tells the
  // two apart: the rights refuse it, a hold does not, or only as a sharing violation.
  if (error == ERROR_ACCESS_DENIED) {
    HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return FileInUse;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? FileInUse : AccessRefused;
  }
  return MeansDiskFull(error) ? DiskFull : OtherFileFailure;
}

FileFailure DiscardCertificateFile(const char* staged) {
  if (staged[0] == '\0' || DeleteFileA(staged) != 0) return NoFileFailure;
  DWORD error = GetLastError();
  // The old file's permissions, given to the new one, may let the user write it but not
  // delete it: the new file's own ones, as it was made, do.
  if (HaveStagedOwnDacl && error == ERROR_ACCESS_DENIED &&
      SetFileSecurityA(staged, DACL_SECURITY_INFORMATION, StagedOwnDacl) != 0) {
    if (DeleteFileA(staged) != 0) return NoFileFailure;
    error = GetLastError();
  }
  if (error == ERROR_FILE_NOT_FOUND) return NoFileFailure;
  // Open in a program that shares no deletion: a scanner or a sync client, which lets go.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return FileInUse;
  return FailureOfCode(error);
}

void PauseBeforeRetry(uint32_t milliseconds) { Sleep(milliseconds); }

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
