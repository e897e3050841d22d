// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Saving the certificate so that a save either succeeds whole or leaves the previous file
// as it was, wherever the file may be replaced; elsewhere it is written as the user's rights
// allow.
#ifndef CERT_FETCH_CERTIFICATE_SAVE_H
#define CERT_FETCH_CERTIFICATE_SAVE_H

#include <cstddef>
#include <cstdint>

// After the file was opened, a failure is told apart only where the system said that the
// disk is full: any other cause is not known well enough to be named.
enum SaveOutcome { CertificateSaved, FileNotCreated, DiskFullOnSave, CertificateNotWritten };

// staged is room for the name of the new file that the save may write beside the path (see
// StagedNameSize). Once the save returns, it names that file if a failed save could not
// remove it, so that the user learns what was left behind; it is empty otherwise.
SaveOutcome SaveCertificateFile(const char* path, const unsigned char* bytes, uint32_t size,
                                char* staged, size_t stagedSize);

#endif
