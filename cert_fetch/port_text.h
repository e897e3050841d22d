// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#ifndef CERT_FETCH_PORT_TEXT_H
#define CERT_FETCH_PORT_TEXT_H

// Decimal conversion as the classic atoi reads it: leading white space, one optional sign,
// digits up to the first other character. Out-of-range values saturate instead of
// overflowing. 0 when no digit comes first.
int ConvertPortText(const char* text);

// The TCP port that the port argument names: its conversion when that lies within 1 to
// 65535, else 0. Only the low 16 bits of a number reach the connection, so a number beyond
// that range would fetch from a port that the user never asked for.
int ReadPortArgument(const char* text);

#endif
