// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include <cstdlib>

#include "switch_main.h"

int main(int argc, char** argv) {
  RunSwitch(argc, argv);
  exit(0);
}
