// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "run_fetch.h"

#include <cstring>

#include "certificate_file.h"
#include "certificate_save.h"
#include "console.h"
#include "fetch_certificate.h"
#include "host_address.h"
#include "probe_record.h"
#include "tarnwick_identity.h"

namespace {

const int AddressBufferSize = 128;
const uint32_t CertificateBufferSize = 20000;

// Prints one message for the outcome of SaveCertificateFile. Then, whatever that outcome was, it
// reports any name left in staged as a temporary file that was not deleted.
void SaveCertificate(const char* path, const unsigned char* bytes, uint32_t size) {
  PrintMessage("\n\n\n[*] Saving the SSL certificate to the file %s ", path);
  char staged[StagedNameSize];
  SaveOutcome outcome = SaveCertificateFile(path, bytes, size, staged, sizeof staged);
  if (outcome == FileNotCreated) {
    ReportError(
        "\n\n\t Error: Failed to create file for saving certificate. Make sure you have "
        "specified correct file path.\n\n");
  } else if (outcome == DiskFullOnSave) {
    ReportError(
        "\n\n\t Error: Failed to write the certificate to the file. Make sure there is enough "
        "space on the disk.\n\n");
  } else if (outcome == CertificateNotWritten) {
    ReportError("\n\n\t Error: Failed to write the certificate to the file.\n\n");
  } else {
    PrintMessage("\n\t Success !!!\n\n");
  }
  // An empty staged name leaves nothing more to report.
  if (staged[0] == '\0') return;
  // The name on its own: a report cut at the message buffer's end would lose the end of it.
  ReportError("\t Error: Failed to delete the temporary file ");
  ReportError("%s", staged);
  ReportError(". Delete it once no other program uses it.\n\n");
}

}  // namespace

// The steps run in a fixed order: banner, network start, address check, fetch, save. Each failure
// reports itself and ends the run before the next step. A dotted IPv4 address is used as given;
// any other text is looked up first.
void RunFetch(const char* address, int32_t port, const char* path) {
  char resolved[AddressBufferSize];
  // Zeroed, so resolved holds an empty terminated string before any lookup fills it.
  memset(resolved, 0, sizeof resolved);
  PrintBanner(TarnwickDisplayName, TarnwickBannerVersion, TarnwickWebAddress, false);
  SetTextColour(Green);
  PrintMessage("\n\n\n[*] Initializing Tarnwick");
  // StartNetwork also builds the probe record, so it must come before any lookup or fetch. On
  // failure nothing past this point runs.
  if (!StartNetwork()) {
    ReportError("\n\n\t Error: Network initialization failed.\n\n");
    return;
  }
  PrintMessage("\n\t Success");
  PrintMessage("\n\n\n[*] Checking the validity of Host Address");
  if (!IsDottedIPv4(address)) {
    PrintMessage("\n\n\n[*] Getting IP Address for the specified host name");
    if (!ResolveHost(address, resolved, sizeof resolved)) {
      ReportError(
          "\n\n\t Error: Failed to get IP address for the specified server name. Make sure you "
          "have entered valid server name or enter the IP address directly.\n\n");
      return;
    }
    PrintMessage("\n\t Got IP Address of the server - %s", resolved);
    // From here, address points into resolved, which lives until RunFetch returns, so the fetch
    // below can use it.
    address = resolved;
  }
  unsigned char certificate[CertificateBufferSize];
  // This passes the buffer's capacity, 20000. SaveCertificate then writes as many bytes as
  // FetchCertificate leaves in this size.
  uint32_t certificateSize = CertificateBufferSize;
  // Any status other than Success ends the run without calling SaveCertificate, so a file already
  // at path is not touched here.
  if (FetchCertificate(address, port, certificate, certificateSize) != Success) return;
  SaveCertificate(path, certificate, certificateSize);
}
