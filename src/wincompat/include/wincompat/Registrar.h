#pragma once

// The registrar of the ATL-like base: runs the registry scripts a module
// embeds as REGISTRY resources. The subset: root keys (HKCR, HKCU, HKLM,
// HKU and their long names), nested keys with an optional default value
// "= s 'text'" or "= d 'number'", "val name = s|d ...", the flags NoRemove,
// ForceRemove and Delete, and %NAME% replacements ("%%" is a percent sign).

#include <string>
#include <utility>
#include <vector>
#include <wtypes.h>

namespace WinCompat {

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// Writes (install) or removes the script's keys. Classes go below
// HKEY_CURRENT_USER\Software\Classes when perUser is set. A script it
// cannot read gives DISP_E_EXCEPTION, a refused registry call its error.
HRESULT runRegistryScript(const std::string& script, bool install, const Replacements& replacements, bool perUser);

// The module's embedded resources and its path, filled by the module.
void addModuleResource(const std::string& type, UINT id, const std::string& text);
const std::string* findModuleResource(const std::string& type, UINT id);
void setModulePath(const std::u16string& path);
std::u16string modulePath();

} // namespace WinCompat
