// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Built for the tests only, never released: it overruns a stack buffer on purpose when its
// argument is longer than the buffer, so that a test can see the images' stack cookie end
// the process before the overwritten frame returns. A short argument fits and returns.
#include <cstdio>
#include <cstring>

namespace {

// Not inlined, so that the buffer has a frame, and a cookie, of its own.
__attribute__((noinline)) int CopyWithoutBound(const char* text)
{
    char buffer[16];
    const size_t length = std::strlen(text);
    // The length is not checked against the buffer: that is the fault under test.
    for (size_t i = 0; i <= length; ++i) {
        buffer[i] = text[i];
    }
    return static_cast<unsigned char>(buffer[0]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: stack_overrun_check TEXT\n");
        return 2;
    }
    const int first = CopyWithoutBound(argv[1]);
    std::printf("returned normally with %d\n", first);
    return 0;
}
