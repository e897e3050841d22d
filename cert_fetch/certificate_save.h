// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Saving the certificate so that a save either succeeds whole or leaves the previous file
// as it was, wherever the file may be replaced; elsewhere it is written as the user's rights
// allow.
#ifndef CERT_FETCH_CERTIFICATE_SAVE_H
#define CERT_FETCH_CERTIFICATE_SAVE_H

#include <cstdint>

// After the file was opened, a failure is told apart only where the system said that the
// disk is full: any other cause is not known well enough to be named.
enum SaveOutcome { CertificateSaved, FileNotCreated, DiskFullOnSave, CertificateNotWritten };

SaveOutcome SaveCertificateFile(const char* path, const unsigned char* bytes, uint32_t size);

#endif
