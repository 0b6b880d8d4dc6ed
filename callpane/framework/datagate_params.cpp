// CCTIDatagate: the agent's login parameters kept in the CRM, and the
// scrambling of the stored password with the code of the password code
// servlet.
#include <vector>

#include "callpane/framework/datagate.h"
#include "callpane/framework/datagate_internal.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/save_worker.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "text/wtext.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::Variant;

namespace {

// The name that is left of the key path once kUserParamPrefix is taken off, which is how the map
// below is keyed.
constexpr wchar_t kPasswordParam[] = L"PASSWORD";

// Neither a graphic character nor white space: controls, the replacement
// character that stands for broken UTF-16, and the two non-characters.
bool IsInvalidCharacter(wchar_t c) {
  // These five controls count as white space. They lie below 0x20, so without this early return
  // the range test below would reject them.
  if (c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

// Rows whose KeyPath starts with the prefix become map entries, and the password is unscrambled
// before owner_ receives the map. A ComError from the query is logged and the entries read until
// then are still handed on. One from FetchPasswordKey is not caught here, so SetLoginParams is not
// reached.
void CCTIDatagate::LoadUserParamsFromCustomSetup() {
  CTIStringMap params;
  try {
    const std::wstring query = L"Select KeyPath,Value From CustomSetup Where ParentId=" + QuoteQueryLiteral(user_id_) +
                               L" and KeyPath Like " + QuoteQueryLiteral(std::wstring(kUserParamPrefix) + L"%");
    for (const auto& record : cti::datagate::RecordsOf(cti::datagate::RunQuery(session_.Get(), query).Get())) {
      const std::wstring key_path = GetFieldValue(session_.Get(), record.Get(), L"KeyPath");
      const std::wstring value = GetFieldValue(session_.Get(), record.Get(), L"Value");
      const std::wstring name = ReplaceAll(key_path, kUserParamPrefix, L"");
      params[name] = value;
      // The value is still scrambled at this point, but the log gets the mask even so.
      LogString2(2, L"CCTIDatagate::LoadUserParamsFromCustomSetup: Found user param %s=%s.", name,
                 name == kPasswordParam ? std::wstring(kLogSecretMask) : value);
    }
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::LoadUserParamsFromCustomSetup: Error loading user params from CustomSetup: %s.",
              cti::datagate::SessionErrorText(session_.Get()));
  }
  // The key costs an HTTP request, so it is fetched only when a non-empty password was stored.
  auto password = params.find(kPasswordParam);
  if (password != params.end() && !password->second.empty()) {
    // A failure of the request itself is the caller's: it ends the new-user
    // handling.
    const std::wstring key = FetchPasswordKey();
    if (!key.empty()) {
      password->second = DecryptString(password->second, key);
    } else {
      // The scrambled text is no password: it is handed on empty.
      LogString(1,
                L"CCTIDatagate::LoadUserParamsFromCustomSetup: Error: the OfflineCode servlet gave no code; the "
                L"stored password cannot be used.",
                L"");
      password->second.clear();
    }
  }
  if (owner_ != nullptr) owner_->SetLoginParams(params);
}

// Works on its arguments alone, without a CCTIDatagate object; the member function of the same
// name passes in its own session, URL and id.
std::wstring cti::datagate::FetchPasswordKey(ICirlaSession* session, const std::wstring& instance_url,
                                             const std::wstring& session_id) {
  if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
  const std::wstring address = instance_url + platform::deskkit::kOfflineCodePath;
  // The sid has to be set before the request, and for the same address string.
  Check(session->SetUrlParameter(BStr(address).Get(), BStr(L"sid").Get(), BStr(session_id).Get()));
  BStr reply;
  Check(session->HttpRequest(BStr(address).Get(), BStr(L"GET").Get(), BStr(L"").Get(), BStr(L"").Get(), 0, 0,
                             Variant().Get(), &reply));
  // A reply "abc1" gives the key "1cba". An empty reply stays empty, which
  // LoadUserParamsFromCustomSetup takes as having no key.
  return reply.Text().empty() ? std::wstring() : CCTIDatagate::Reverse(reply.Text());
}

std::wstring CCTIDatagate::FetchPasswordKey() {
  return cti::datagate::FetchPasswordKey(session_.Get(), instance_url_, session_id_);
}

// Without a save thread this returns with nothing stored and nothing logged; UpsertCallLog logs
// that case.
void CCTIDatagate::SaveUserParamsToCustomSetup(const CTIStringMap& params) {
  if (save_thread_) save_thread_->SaveUserParamsToCustomSetup(params);
}

void CCTIDatagate::SaveUserExtension(const std::wstring& extension) {
  if (save_thread_) save_thread_->SaveUserExtension(extension);
}

void CCTIDatagate::UpsertCallLog(CCTICallLog* call_log) {
  if (!save_thread_) {
    LogString(1, L"CCTIDatagate::UpsertCallLog: Could not save log; save thread does not exist.", L"");
    return;
  }
  save_thread_->UpsertCallLog(call_log);
}

// Adds the repeated key to the text byte by byte, modulo 255, over the UTF-16LE bytes of both, and
// returns hex. Text "A" (41 00) with key "1" (31 00) gives 72 00. DecryptString has to use the
// same byte order and modulus, or stored passwords become unreadable.
std::wstring CCTIDatagate::EncryptString(const std::wstring& text, const std::wstring& key) {
  if (text.empty() || key.empty()) return {};
  const std::string bytes = platform::WideToUtf16LEBytes(text);
  const std::string key_bytes = platform::WideToUtf16LEBytes(key);
  std::vector<unsigned char> scrambled(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned k = static_cast<unsigned char>(key_bytes[i % key_bytes.size()]);
    const unsigned t = static_cast<unsigned char>(bytes[i]);
    scrambled[i] = static_cast<unsigned char>((k + t) % 255);
  }
  const std::wstring hex = BytesToHex(scrambled.data(), scrambled.size());
  LogString(2, L"CCTIDatagate::EncryptString: Cleaning up keys and buffers.", L"");
  return hex;
}

std::wstring CCTIDatagate::DecryptString(const std::wstring& hex, const std::wstring& key) {
  // Two hex digits make one byte. An odd last digit is ignored, so a single digit gives an empty
  // result.
  const size_t n = hex.size() / 2;
  if (n == 0 || key.empty()) return {};
  const std::string key_bytes = platform::WideToUtf16LEBytes(key);
  // The two extra zero bytes stay outside the unscrambling loop. They end the text, and with an
  // odd n the first of them completes the last unit.
  std::vector<unsigned char> bytes(n + 2, 0);
  HexToBytes(hex, bytes.data(), n);
  for (size_t i = 0; i < n; ++i) {
    // The remainder of a negative number is negative in C++, hence the correction. Text byte 100
    // with key byte 200 was stored as 300 % 255 = 45; here 45 - 200 = -155, and adding 255 gives
    // 100 again.
    int value = (static_cast<int>(bytes[i]) - static_cast<unsigned char>(key_bytes[i % key_bytes.size()])) % 255;
    if (value < 0) value += 255;
    bytes[i] = static_cast<unsigned char>(value);
  }
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    // The text ends at the first zero unit, even if more bytes follow.
    if (unit == 0) break;
    units += unit;
  }
  std::wstring text = platform::Utf16ToWide(units);
  bool replaced = false;
  // Bad characters become blanks and the text is still returned, so the log entry is the caller's
  // one sign that the key or the stored value did not fit.
  for (wchar_t& c : text) {
    if (!IsInvalidCharacter(c)) continue;
    c = L' ';
    replaced = true;
  }
  if (replaced) {
    LogString(1,
              L"CCTIDatagate::DecryptString: Error: decrypted text contained invalid characters and is probably "
              L"corrupt.",
              L"");
  }
  return text;
}

std::wstring CCTIDatagate::Reverse(const std::wstring& text) { return std::wstring(text.rbegin(), text.rend()); }
