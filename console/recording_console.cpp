// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "recording_console.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <thread>

#include "console_platform.h"

// One record shared by every test in the process; tests reset it before use.
RecordingConsole Console;

namespace {
std::atomic<bool> OutputLock(false);
}

// Replaces every field with its default, clearing the transcript, the text, the key count and the
// prompt.
void ResetRecordingConsole() { Console = RecordingConsole(); }

bool ReadOutputAttribute(int* attribute) {
  if (!Console.attributeReadable) return false;
  *attribute = Console.attribute;
  return true;
}

// Attribute changes show in the transcript as the number in angle brackets, between the printed
// text.
void WriteOutputAttribute(int attribute) {
  Console.attribute = attribute;
  Console.transcript += "<" + std::to_string(attribute) + ">";
}

// text collects only what was printed, while transcript also has the attribute marks; one write
// longer than 16383 characters is cut there.
void WriteOutputText(const char* format, va_list arguments) {
  char text[16384];
  vsnprintf(text, sizeof text, format, arguments);
  Console.transcript += text;
  Console.text += text;
}

// Mirrors the platform's contract: with a 128-byte buffer, a 200-character prompt returns 201 and
// copies nothing.
unsigned long ReadPromptVariable(char* buffer, unsigned long size) {
  if (Console.prompt == nullptr) return 0;
  size_t length = strlen(Console.prompt);
  if (length >= size) return static_cast<unsigned long>(length + 1);
  memcpy(buffer, Console.prompt, length + 1);
  return static_cast<unsigned long>(length);
}

void WaitForKeyPress() { ++Console.keyWaits; }

// Spins with yield rather than sleep; like the platform locks, it is a bare flag that a stopped
// thread can leave while waiting.
void AcquireOutputLock() {
  while (OutputLock.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}
void ReleaseOutputLock() { OutputLock.store(false, std::memory_order_release); }
