// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "text_format.h"

// Gathers the variadic arguments into a va_list for the platform's FormatTextList to write.
void FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTextList(buffer, size, format, arguments);
  va_end(arguments);
}
