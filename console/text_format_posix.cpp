// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "text_format.h"

#include <cstdio>

// vsnprintf already truncates, terminates and stops at size, as the header requires.
void FormatTextList(char* buffer, size_t size, const char* format, va_list arguments) {
  vsnprintf(buffer, size, format, arguments);
}
