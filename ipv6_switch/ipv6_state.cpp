// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

#include "ipv6_state.h"

#include "brellow_identity.h"
#include "console.h"
#include "registry.h"

namespace {

const char ParametersKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Parameters";
const char ValueName[] = "DisabledComponents";
// Four bytes, the size of a DWORD; the read offers only this much room, so longer data fails the
// query.
const uint32_t ValueBytes = 4;

uint32_t KeyRights(uint32_t nativeRights) {
  // Under WOW64 the 64-bit view is asked for outright, so that the value read and written is
  // the one the 64-bit IPv6 stack reads, whatever the system would redirect.
  return IsWow64() ? nativeRights | KeyWow64View64 : nativeRights;
}

// Data of any type up to four bytes counts, as a little-endian number whose missing high
// bytes are 0; longer data fails the query itself.
bool ReadDisabledComponents(RegistryKey key, uint32_t* value) {
  // Zeroed first so that shorter data keeps 0 in its missing high bytes: one byte 0xFF reads as
  // 0xFF, not 0xFFFFFFFF.
  unsigned char data[ValueBytes] = {0, 0, 0, 0};
  uint32_t type = 0;
  uint32_t size = ValueBytes;
  *value = 0;
  // On failure value stays 0, which also means enabled, so callers must go by the returned false
  // rather than by that 0.
  if (QueryKeyValue(key, ValueName, &type, data, &size) != RegistrySuccess) return false;
  *value = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  return true;
}

uint32_t WriteDisabledComponents(RegistryKey key, uint32_t value) {
  const unsigned char data[ValueBytes] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  // Written as a DWORD whatever type the value had before, and the system's status is returned as
  // it is.
  return SetKeyValue(key, ValueName, RegistryDwordType, data, ValueBytes);
}

void PrintSwitchBanner() {
  PrintBanner(BrellowDisplayName, BrellowBannerVersion, BrellowWebAddress, true);
}

}  // namespace

IPv6Change DecideIPv6Change(bool readSucceeded, uint32_t value, bool enable) {
  const uint32_t target = enable ? IPv6Enabled : IPv6FullyDisabled;
  // With nothing known to compare, the target is written anyway.
  if (!readSucceeded)
    return {"\n\n [*] Failed to get the current status of IPv6. Anyway going ahead now...", true,
            target};
  // Only an exact match skips the write; for example, value 0 with enable gives ALREADY ENABLED.
  if (value == target) {
    return {enable ? "\n\n [*] IPv6 is ALREADY ENABLED on your system\n\n"
                   : "\n\n [*] IPv6 is ALREADY DISABLED on your system\n\n",
            false, target};
  }
  // A partial mask is rewritten whichever way is asked, and named as the opposite state.
  return {enable ? "\n\n [*] IPv6 is currently DISABLED on your system, Enabling Now"
                 : "\n\n [*] IPv6 is currently ENABLED on your system, Disabling Now",
          true, target};
}

int IsWow64() {
  int wow64 = 0;
  // When the system has no way to tell, the process counts as native, so KeyRights adds no view
  // flag.
  if (!ReadWow64Flag(&wow64)) return 0;
  return wow64;
}

void ShowStatus() {
  PrintSwitchBanner();
  // Read rights only, since the status never writes; under WOW64 this becomes KeyRead |
  // KeyWow64View64.
  uint32_t rights = KeyRights(KeyRead);
  RegistryKey key = nullptr;
  // Opened, not created: a missing key is an error here, while SetIPv6State would create it.
  uint32_t status = OpenMachineKey(ParametersKey, rights, &key);
  if (status != RegistrySuccess) {
    ReportError("\n\n Error: Failed to open Windows IPv6 Registry key. Error=0x%.8x\n\n", status);
    return;
  }
  int kept = GetTextAttribute();
  SetTextColour(Green);
  PrintMessage("\n\n [*] Checking for the current status of IPv6...");
  uint32_t value = 0;
  if (!ReadDisabledComponents(key, &value)) {
    PrintMessage(
        "\n\n [*] Failed to get current status of IPv6. That probably means IPv6 is not "
        "globally configured on your system\n\n");
  } else if (value == IPv6Enabled) {
    PrintMessage("\n\n [*] IPv6 is currently ENABLED on your system\n\n");
  } else if (value == IPv6FullyDisabled) {
    PrintMessage("\n\n [*] IPv6 is fully DISABLED on your system\n\n");
  } else {
    // Any other value, such as 0x20 or 0xFF, lands here; only the two exact values name a whole
    // state.
    PrintMessage("\n\n [*] IPv6 is partially DISABLED on your system\n\n");
  }
  CloseKey(key);
  SetTextColour(kept);
}

void SetIPv6State(bool enable) {
  PrintSwitchBanner();
  // Read and write rights on one key, since the current value is read through it before it is
  // replaced.
  uint32_t rights = KeyRights(KeyRead | KeyWrite);
  int kept = GetTextAttribute();
  SetTextColour(Green);
  PrintMessage("\n\n [*] %s IPv6 on this system ", enable ? "Enabling" : "Disabling");
  RegistryKey key = nullptr;
  uint32_t status = CreateMachineKey(ParametersKey, rights, &key);
  if (status != RegistrySuccess) {
    ReportError(
        "\n\n [*] Error: Failed to %s IPv6. Make sure you have Administrator rights. \n Error "
        "Code=0x%.8x\n\n",
        enable ? "Enable" : "Disable", status);
    // Green is already set at this point, unlike at ShowStatus's early return, so it must be
    // undone here.
    SetTextColour(kept);
    return;
  }
  PrintMessage("\n\n [*] Checking for the current status of IPv6");
  uint32_t value = 0;
  bool read = ReadDisabledComponents(key, &value);
  // The read's own result is passed in, so the 0 left in value after a failed read is not taken
  // for enabled.
  IPv6Change change = DecideIPv6Change(read, value, enable);
  PrintMessage("%s", change.message);
  if (change.write) {
    status = WriteDisabledComponents(key, change.newValue);
    if (status != RegistrySuccess) {
      ReportError(
          "\n\n Error: Failed to %s IPv6 on this system. Make sure you have Administrator "
          "rights. \n Error Code=0x%.8x\n\n",
          enable ? "ENABLE" : "DISABLE", status);
    } else {
      PrintMessage("\n\n [*] Successfully %s IPv6 on this system", enable ? "ENABLED" : "DISABLED");
      // Red is set only after a successful write; the saved attribute comes back at the end on
      // every path.
      SetTextColour(Red);
      PrintMessage("\n\n\n Note: You have to restart the Windows for changes to take effect. \n\n");
    }
  }
  CloseKey(key);
  SetTextColour(kept);
}
