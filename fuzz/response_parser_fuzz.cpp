// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Fuzz target: any answer, in one piece and cut into pieces at points drawn from its own
// bytes, ending with the server's close, and its handshake messages framed anew in records
// of sizes drawn the same way. All must end as the bytes call for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parser_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StreamedAnswer streamed = {std::string(reinterpret_cast<const char*>(data), size), ServerCloses,
                             {}};
  uint32_t state = SeedOf(data, size);
  streamed.cuts = DrawCuts(size, &state);
  const Outcome expected = CheckStreamedFetch(streamed, 20000);
  CheckReframedFetch(streamed.bytes, 20000, state, expected);
  return 0;
}
