// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "fetcher_main.h"

int main(int argc, char** argv) { return FetcherMain(argc, argv); }
