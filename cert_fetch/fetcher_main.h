// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// The fetcher's command line and usage screen.
#ifndef CERT_FETCH_FETCHER_MAIN_H
#define CERT_FETCH_FETCHER_MAIN_H

void PrintUsage();
// The whole program; always 0.
int FetcherMain(int argc, char** argv);

#endif
