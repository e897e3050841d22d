// Where the certificate's bytes go on their way to the file the user named. A regular file,
// or one that does not exist yet, is written as a new file beside it and only then put in its
// place, so that a failed save leaves the previous file as it was. The path itself is written
// to where a new file cannot take its place but the file itself may be written:
// - a device or a pipe: it cannot be replaced, and there is nothing on it to lose;
// - a file with more than one name: a new file would leave its other names with the old bytes;
// - a writable file in a folder that lets no new file be made (no write right there, or a
//   read-only file system with the file mounted into it): the user may still overwrite it,
//   as any program that simply opens it for writing does.
#ifndef CERT_FETCH_CERTIFICATE_FILE_H
#define CERT_FETCH_CERTIFICATE_FILE_H

#include <cstddef>
#include <cstdio>

// Room for the name of the new file: the longest path either platform accepts, and more.
const size_t StagedNameSize = 4352;

// What the system said when a step of the save failed, as far as the save tells it apart.
enum FileFailure { NoFileFailure, AccessRefused, DiskFull, OtherFileFailure };

// Opens the stream for the certificate, in binary mode, or returns null and tells why in
// *failure. staged receives the name of the new file to hand to PlaceCertificateFile or
// DiscardCertificateFile, or the empty text when the stream writes to the path itself.
FILE* OpenCertificateFile(const char* path, char* staged, size_t stagedSize,
                          FileFailure* failure);
// Opens the path itself for writing, as any program that overwrites a file does; on null,
// *failure is DiskFull or OtherFileFailure.
FILE* OpenCertificateFileInPlace(const char* path, FileFailure* failure);
// Puts the closed staged file in the path's place. On a failure the staged file is still
// there and the path unchanged; AccessRefused then means that the folder lets no file take
// the path's place (a folder where only a file's owner may replace it, say), though the path
// itself may still be writable.
FileFailure PlaceCertificateFile(const char* staged, const char* path);
void DiscardCertificateFile(const char* staged);

// Forgets any earlier failure, so that StreamFailure tells about the certificate's stream.
void ClearStreamFailure();
// Why the last write, flush or close of a stream failed: DiskFull or OtherFileFailure.
FileFailure StreamFailure();

#endif
