// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "certificate_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const char StagedNamePattern[] = ".tarnwick-XXXXXX";

// False, copying nothing, when the text does not fit a PATH_MAX buffer.
bool CopyPath(char* buffer, const char* text) {
  size_t length = strlen(text);
  if (length >= PATH_MAX) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

// The file that a save through this path replaces: a symbolic link stays in place and the
// file that it leads to gets the new bytes. False when the path names no file.
bool FinalTarget(const char* path, char* target, struct stat* status) {
  if (stat(path, status) != 0) return false;
  char resolved[PATH_MAX];
  const char* chosen = path;
  struct stat own;
  if (lstat(path, &own) == 0 && S_ISLNK(own.st_mode) && realpath(path, resolved) != nullptr) {
    chosen = resolved;
  }
  return CopyPath(target, chosen);
}

// The folder part of the path, with its closing slash ("" for the current folder).
size_t FolderLength(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

mode_t NewFileMode() {
  // umask can only be read by setting it; the save runs on the main thread alone.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// ENOSPC or EDQUOT: the disk, or the user's share of it, is full.
FileFailure FailureOf(int error) {
  return error == ENOSPC || error == EDQUOT ? DiskFull : OtherFileFailure;
}

// Refusals that forbid the new file or the rename, not necessarily a write to the file.
bool IsRefusal(int error) { return error == EACCES || error == EPERM; }

FILE* OpenDirectly(const char* path, char* staged, FileFailure* failure) {
  staged[0] = '\0';
  return OpenCertificateFileInPlace(path, failure);
}

}  // namespace

FILE* OpenCertificateFile(const char* path, char* staged, size_t stagedSize,
                          FileFailure* failure) {
  *failure = NoFileFailure;
  char target[PATH_MAX];
  struct stat existing;
  bool exists = FinalTarget(path, target, &existing);
  // A new file would take only this one name of a file with several: the others would keep
  // the old bytes.
  if (exists && (!S_ISREG(existing.st_mode) || existing.st_nlink > 1)) {
    return OpenDirectly(path, staged, failure);
  }
  if (!exists) {
    struct stat own;
    // A dangling link, or a path that cannot be looked at: as before, the open decides.
    if (lstat(path, &own) == 0 || errno != ENOENT || !CopyPath(target, path)) {
      return OpenDirectly(path, staged, failure);
    }
  } else if (access(target, W_OK) != 0) {
    // A file that may not be written keeps refusing the save, even where its folder would
    // let a new file take its place.
    return OpenDirectly(path, staged, failure);
  }
  size_t folder = FolderLength(target);
  if (folder + sizeof StagedNamePattern > stagedSize) {
    *failure = OtherFileFailure;
    return nullptr;
  }
  memcpy(staged, target, folder);
  memcpy(staged + folder, StagedNamePattern, sizeof StagedNamePattern);
  int descriptor = mkstemp(staged);
  if (descriptor < 0) {
    int error = errno;
    // The folder lets no file be made, but the file in it may be written, as found above.
    if (exists && (IsRefusal(error) || error == EROFS)) return OpenDirectly(path, staged, failure);
    *failure = FailureOf(error);
    staged[0] = '\0';
    return nullptr;
  }
  mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
  FILE* stream = nullptr;
  if (exists) {
    // Allowed to the superuser only (or to the owner, for a change of group); where it is
    // refused, the new file is the saving user's, as a newly created one would be.
    int ignored = fchown(descriptor, existing.st_uid, existing.st_gid);
    (void)ignored;
  }
  if (fchmod(descriptor, mode) == 0) stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    *failure = FailureOf(errno);
    close(descriptor);
    DiscardCertificateFile(staged);
    staged[0] = '\0';
  }
  return stream;
}

FILE* OpenCertificateFileInPlace(const char* path, FileFailure* failure) {
  *failure = NoFileFailure;
  // As fopen's "wb" opens, except that the open itself never waits: a pipe's open would wait
  // for a reader, perhaps for ever, and some devices' for a line. Writes then wait again as
  // usual, so that a pipe's reader gets all the bytes.
  int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    int error = errno;
    struct stat status;
    // Also what a device whose hardware is missing answers.
    bool pipeUnread = error == ENXIO && stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
    *failure = pipeUnread ? NoReader : FailureOf(error);
    return nullptr;
  }
  int flags = fcntl(descriptor, F_GETFL);
  FILE* stream = nullptr;
  if (flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    stream = fdopen(descriptor, "wb");
  }
  if (stream == nullptr) {
    *failure = FailureOf(errno);
    close(descriptor);
  }
  return stream;
}

FileFailure SyncCertificateFile(FILE* file) {
  // Where space is given out late (delayed allocation, network file systems, quotas), a full
  // disk shows here.
  return fsync(fileno(file)) == 0 ? NoFileFailure : FailureOf(errno);
}

// The new file was given the old one's owner and mode when it was made.
FileFailure KeepTargetProtection(const char*, const char*) { return NoFileFailure; }

FileFailure PlaceCertificateFile(const char* staged, const char* path) {
  char target[PATH_MAX];
  struct stat existing;
  if (!FinalTarget(path, target, &existing) && !CopyPath(target, path)) {
    return OtherFileFailure;
  }
  // A folder with the sticky bit refuses to let anyone but the owners replace a file.
  if (rename(staged, target) != 0) return IsRefusal(errno) ? AccessRefused : FailureOf(errno);
  char folder[PATH_MAX + 2];
  size_t length = FolderLength(target);
  memcpy(folder, target, length);
  memcpy(folder + length, ".", 2);
  int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    // The file is in place already; a folder that cannot be synced does not undo that.
    int ignored = fsync(directory);
    (void)ignored;
    close(directory);
  }
  return NoFileFailure;
}

// No other program's hold keeps a file from being removed here.
FileFailure DiscardCertificateFile(const char* staged) {
  if (staged[0] == '\0' || unlink(staged) == 0 || errno == ENOENT) return NoFileFailure;
  return OtherFileFailure;
}

// No hold of another program keeps a rename from taking place here, so the save does not
// wait in practice.
void PauseBeforeRetry(uint32_t milliseconds) {
  struct timespec pause = {static_cast<time_t>(milliseconds / 1000),
                           static_cast<long>(milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

void ClearStreamFailure() { errno = 0; }

FileFailure StreamFailure() { return FailureOf(errno); }
