// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "fetcher_main.h"

#include <cstdint>
#include <cstdlib>

#include "console.h"
#include "port_text.h"
#include "run_fetch.h"
#include "tarnwick_identity.h"

namespace {

const char CompanionWebAddress[] = "http://www.quennet.example/vessimar";

}  // namespace

// The text attribute read on entry is restored at the end, so the colours set here do not carry
// over to an error printed right after the usage screen.
void PrintUsage() {
  int kept = GetTextAttribute();
  PrintBanner(TarnwickDisplayName, TarnwickBannerVersion, TarnwickWebAddress, false);
  SetTextColour(Green);
  PrintMessage("\n\n\n Usage: \n\t %s <server_address> <port> <save_filename>",
               TarnwickProgramName);
  SetTextColour(White);
  PrintMessage("\n\n\t <server_address>       IP Address or host name of the server");
  PrintMessage("\n\t <port>                 Port Number of SSL Service");
  PrintMessage("\n\t <save_filename>        Filename for saving the download certificate");
  SetTextColour(Green);
  PrintMessage("\n\n\n Examples:\n");
  PrintMessage("\n\t //Download SSL Cert from Google Web Server");
  PrintMessage("\n\t %s.exe www.google.com 443 c:\\googlecert.cer", TarnwickProgramName);
  PrintMessage("\n\n\t //Download SSL Cert from LDAP Server");
  PrintMessage("\n\t %s.exe 192.168.1.10 636 c:\\ldap_sslcert.cer", TarnwickProgramName);
  PrintMessage("\n\n\t //Download SSL Cert from Secure POP3 Server");
  PrintMessage("\n\t %s.exe pop.gmail.com 995 c:\\pop3_sslcert.cer", TarnwickProgramName);
  PrintMessage("\n\n\t //Download SSL Cert from SMTP SSL Server");
  PrintMessage("\n\t %s.exe smtp.gmail.com 465 c:\\smtp_sslcert.cer", TarnwickProgramName);
  PrintMessage("\n\n\t //Show this help screen");
  PrintMessage("\n\t %s.exe -h", TarnwickProgramName);
  SetTextColour(Red);
  // Red rules above and below set off the two companion lines.
  PrintMessage("%s", BannerRule);
  SetTextColour(White);
  PrintMessage("\n\n    Just Launched - Vessimar");
  PrintMessage("\n\n    %s", CompanionWebAddress);
  SetTextColour(Red);
  PrintMessage("%s", BannerRule);
  PrintMessage("\n\n");
  SetTextColour(kept);
}

// Each path that prints the usage screen ends the process with status 0.
int FetcherMain(int argc, char** argv) {
  if (argc == 1) {
    PrintUsage();
    GuardConsoleLaunch("\n This is a console application. Run it from the CMD Prompt!");
    exit(0);
  }
  if (argc != 4) {
    PrintUsage();
    exit(0);
  }
  // 0 covers both a text without leading digits and a number outside 1 to 65535: "70000" and "abc"
  // both give 0 here.
  int32_t port = ReadPortArgument(argv[2]);
  if (port == 0) {
    PrintUsage();
    ReportError("\n\n Error: Invalid Port Number.\n\n");
    exit(0);
  }
  // Kept before the run so that the colours the fetch's messages leave behind are undone
  // afterwards.
  int kept = GetTextAttribute();
  RunFetch(argv[1], port, argv[3]);
  SetTextColour(kept);
  // Nothing from RunFetch reaches the exit status.
  return 0;
}
