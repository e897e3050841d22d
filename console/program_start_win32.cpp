// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Linked into each Windows program: arguments reach it as typed, for the runtime expands no
// wildcards.
extern "C" {
int _dowildcard = 0;
}
