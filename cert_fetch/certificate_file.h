// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Where the certificate's bytes go on their way to the file the user named. A regular file,
// or one that does not exist yet, is written as a new file beside it and only then put in its
// place, so that a failed save leaves the previous file as it was. The path itself is written
// to where a new file cannot take its place but the file itself may be written:
// - a device or a pipe: it cannot be replaced, and there is nothing on it to lose;
// - a file with more than one name: a new file would leave its other names with the old bytes;
// - under Windows, a symbolic link or a junction (a reparse point that stands for another
//   name): a new file would take the link's own place (POSIX instead replaces the file that
//   the link leads to). Other reparse points, such as a cloud file's placeholder or a
//   deduplicated file, are files of their own and are replaced as any file is;
// - a writable file in a folder that lets no new file be made (no write right there, or a
//   read-only file system with the file mounted into it), or that lets no new file take its
//   place: the user may still overwrite it, as any program that simply opens it for writing
//   does.
#ifndef CERT_FETCH_CERTIFICATE_FILE_H
#define CERT_FETCH_CERTIFICATE_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for the name of the new file: the longest path either platform accepts, and more.
const size_t StagedNameSize = 4352;

// What the system said when a step of the save failed, as far as the save tells it apart.
// FileInUse: another program holds the new file or the path open in a way that keeps the one
// from taking the other's place, or the new file from being removed; such a hold (a virus
// scanner, an indexer or a sync client looking at a file just closed) usually ends soon.
// NoReader: the path is a pipe that no program reads, so the bytes have nowhere to go.
enum FileFailure { NoFileFailure, AccessRefused, FileInUse, DiskFull, NoReader, OtherFileFailure };

// Opens the stream for the certificate, in binary mode, or returns null and tells why in
// *failure. staged receives the name of the new file to hand to PlaceCertificateFile or
// DiscardCertificateFile, or the empty text when the stream writes to the path itself.
FILE* OpenCertificateFile(const char* path, char* staged, size_t stagedSize,
                          FileFailure* failure);
// Opens the path itself for writing, as any program that overwrites a file does, except that
// it never waits for a reader of a pipe; on null, *failure is DiskFull, NoReader or
// OtherFileFailure.
FILE* OpenCertificateFileInPlace(const char* path, FileFailure* failure);
// Hands the bytes of the new file's stream, flushed from the runtime's buffer already, on to
// the disk, so that a crash after the new file took the path's place leaves the old bytes or
// the new ones, never an empty file. Where the system gives out space late (network shares,
// quotas), this is also where a full disk shows. For new files only: on a pipe this would
// wait for the reader, and a console refuses it.
FileFailure SyncCertificateFile(FILE* file);
// Gives the closed new file what the path's file carries about who may use it and how, where
// opening the new file did not already (POSIX gives the owner and mode there). Nothing to do
// when the path names no file. AccessRefused: the user may not read or give that; the file
// is then better written in place, which keeps all of it.
FileFailure KeepTargetProtection(const char* staged, const char* path);
// Puts the closed staged file in the path's place. On a failure the staged file is still
// there and the path unchanged; AccessRefused then means that the folder lets no file take
// the path's place (a folder where only a file's owner may replace it, say), though the path
// itself may still be writable, and FileInUse that a program holds one of the two files.
FileFailure PlaceCertificateFile(const char* staged, const char* path);
// Removes the new file. FileInUse: another program holds it in a way that keeps it from
// being removed, for now; any other failure leaves it there for good.
FileFailure DiscardCertificateFile(const char* staged);
// Waits before the next try to put the new file in place or to remove it.
void PauseBeforeRetry(uint32_t milliseconds);

// Forgets any earlier failure, so that StreamFailure tells about the certificate's stream.
void ClearStreamFailure();
// Why the last write, flush or close of a stream failed: DiskFull or OtherFileFailure.
FileFailure StreamFailure();

#endif
