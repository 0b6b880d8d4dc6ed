// Names and helpers shared by the controller's source files.
#pragma once

#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/text_helpers.h"

namespace cti::ui {

// Parameters of the host's commands.
inline constexpr wchar_t kParamLineNumber[] = L"LINE_NUMBER";
inline constexpr wchar_t kParamNumber[] = L"DN";
inline constexpr wchar_t kParamId[] = L"ID";
inline constexpr wchar_t kParamEntityName[] = L"ENTITY_NAME";
inline constexpr wchar_t kParamCallObjectId[] = L"CALL_OBJECT_ID";

// The value stored under the name, or the empty text; the map is not changed.
inline std::wstring ValueOf(const CTIStringMap& params, const std::wstring& name) {
  const auto found = params.find(name);
  return found != params.end() ? found->second : std::wstring();
}

// "LINE_NUMBER" read as a decimal number: 0 (no line) when it is absent,
// empty or not a number.
inline int LineNumberOf(const CTIStringMap& params) { return TextToInt(ValueOf(params, kParamLineNumber)); }

// Parameters whose values never reach the log: the agent's password and the
// CRM session id.
inline bool IsSecretParameter(const std::wstring& name) { return name == L"PASSWORD" || name == L"SID"; }

}  // namespace cti::ui
