// Containers shared by the softphone classes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "text/wtext.h"

// Maps from wide text to wide text ordered by UTF-16 code units: attribute
// maps, parameter maps of commands, reason codes, info-field labels.
using CTIStringMap = std::map<std::wstring, std::wstring, platform::Utf16Less>;
using CTIStringList = std::vector<std::wstring>;
