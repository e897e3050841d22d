// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// For the tests alone, under Wine: what another Windows program does to a file that the
// fetcher saves, and what Windows itself says about the file.
//   save_witness hold PATH   holds the file open, as a virus scanner or an indexer does
//                            (sharing reading and writing, not deleting), prints "held",
//                            and lets go when a line or the end comes on standard input
//   save_witness dacl PATH   prints the file's permission list (its DACL) as SDDL
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>

namespace {

int Hold(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  // Any line, or the end of the input, lets go.
  char line[16];
  (void)fgets(line, sizeof line, stdin);
  CloseHandle(file);
  return 0;
}

int PrintDacl(const char* path) {
  static unsigned char descriptor[0x10000 + 64];
  DWORD needed = 0;
  char* text = nullptr;
  if (GetFileSecurityA(path, DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor,
                       &needed) == 0 ||
      ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr) == 0) {
    printf("cannot read: error %lu\n", GetLastError());
    return 1;
  }
  printf("%s\n", text);
  LocalFree(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  if (argc == 3 && strcmp(argv[1], "dacl") == 0) return PrintDacl(argv[2]);
  printf("usage: save_witness hold|dacl PATH\n");
  return 2;
}
