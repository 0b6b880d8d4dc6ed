// The user-service COM classes and their collection.
#include "ossmessages/com_support.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/user_services.h"

using namespace oss;

// ---- CQVProvUserService ----------------------------------------------------

HRESULT CQVProvUserService::get_Enabled(LONG* enabled) {
  // Returns the stored number unchanged. After SetUserService it is 0 or 1, but put_Enabled may
  // have stored another value.
  if (enabled == nullptr) return E_POINTER;
  *enabled = enabled_;
  return S_OK;
}

// Stores the value without turning it into 0 or 1. AddService takes just 1 as enabled, so callers
// should pass 1 to switch a service on.
HRESULT CQVProvUserService::put_Enabled(LONG enabled) {
  enabled_ = enabled;
  return S_OK;
}

HRESULT CQVProvUserService::get_Name(BSTR* name) { return TextOut(name_, name); }

HRESULT CQVProvUserService::put_Name(BSTR name) {
  return Guarded([&] {
    name_ = Wide(name);
    return S_OK;
  });
}

HRESULT CQVProvUserService::get_NameType(QVUserService* type) {
  if (type == nullptr) return E_POINTER;
  *type = type_;
  return S_OK;
}

// No range is checked here. A type outside the valid range shows up later, when a collection's Add
// or the modify request's AddService refuses the object.
HRESULT CQVProvUserService::put_NameType(QVUserService type) {
  type_ = type;
  return S_OK;
}

// Copies what the services have in common: type, name and enabled state. The overrides below call
// this first and then add their own settings.
HRESULT CQVProvUserService::SetUserService(QVUserService type, const CUserService& service) {
  return Guarded([&] {
    type_ = type;
    name_ = platform::Utf8ToWide(service.name);
    // Not every plain service has an enabled flag. For one that is not a CConfiguredService the
    // cast gives null, and the service is reported as disabled.
    const auto* configured = dynamic_cast<const CConfiguredService*>(&service);
    enabled_ = configured != nullptr && configured->enabled ? 1 : 0;
    return S_OK;
  });
}

// ---- Services with settings ----------------------------------------------------

namespace {

// Shared by the numeric getters and get_Count, so that they refuse a null out-pointer in the same
// way.
HRESULT LongOut(LONG value, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// Wide counterpart of the Store helper of the message classes: these objects keep their texts as
// wide strings, so no conversion to UTF-8 is needed.
HRESULT StoreWide(BSTR value, std::wstring* field) {
  return Guarded([&] {
    *field = Wide(value);
    return S_OK;
  });
}

}  // namespace

CQVProvDNDService::~CQVProvDNDService() = default;
HRESULT CQVProvDNDService::get_UseRingSplash(LONG* value) { return LongOut(use_ring_splash_, value); }
HRESULT CQVProvDNDService::put_UseRingSplash(LONG value) {
  use_ring_splash_ = value;
  return S_OK;
}
HRESULT CQVProvDNDService::SetUserService(QVUserService type, const CUserService& service) {
  const HRESULT hr = CQVProvUserService::SetUserService(type, service);
  // The cast checks the actual class of the plain service. If it is another one, the ring splash
  // keeps its former value and the result is still that of the base class.
  if (const auto* dnd = dynamic_cast<const CDNDService*>(&service)) use_ring_splash_ = dnd->useRingSplash ? 1 : 0;
  return hr;
}

CQVProvCFAService::~CQVProvCFAService() = default;
HRESULT CQVProvCFAService::get_UseRingSplash(LONG* value) { return LongOut(use_ring_splash_, value); }
HRESULT CQVProvCFAService::put_UseRingSplash(LONG value) {
  use_ring_splash_ = value;
  return S_OK;
}
HRESULT CQVProvCFAService::get_ForwardToNumber(BSTR* value) { return TextOut(forward_to_number_, value); }
HRESULT CQVProvCFAService::put_ForwardToNumber(BSTR value) { return StoreWide(value, &forward_to_number_); }
// Runs the base copy first, then takes over the ring splash flag and the forwarding number if the
// plain service is of the matching class. The base result is returned either way, so S_OK does not
// prove that these settings were copied.
HRESULT CQVProvCFAService::SetUserService(QVUserService type, const CUserService& service) {
  return Guarded([&] {
    const HRESULT hr = CQVProvUserService::SetUserService(type, service);
    if (const auto* cfa = dynamic_cast<const CCFAService*>(&service)) {
      use_ring_splash_ = cfa->useRingSplash ? 1 : 0;
      forward_to_number_ = platform::Utf8ToWide(cfa->forwardToNumber);
    }
    return hr;
  });
}

CQVProvCFNAService::~CQVProvCFNAService() = default;
HRESULT CQVProvCFNAService::get_ForwardToNumber(BSTR* value) { return TextOut(forward_to_number_, value); }
HRESULT CQVProvCFNAService::put_ForwardToNumber(BSTR value) { return StoreWide(value, &forward_to_number_); }
HRESULT CQVProvCFNAService::get_NumberOfRings(LONG* value) { return LongOut(number_of_rings_, value); }
HRESULT CQVProvCFNAService::put_NumberOfRings(LONG value) {
  number_of_rings_ = value;
  return S_OK;
}
HRESULT CQVProvCFNAService::SetUserService(QVUserService type, const CUserService& service) {
  return Guarded([&] {
    const HRESULT hr = CQVProvUserService::SetUserService(type, service);
    if (const auto* cfna = dynamic_cast<const CCFNAService*>(&service)) {
      forward_to_number_ = platform::Utf8ToWide(cfna->forwardToNumber);
      // Copied as a plain number, so 3 rings in the message read as 3 through get_NumberOfRings.
      number_of_rings_ = cfna->numberOfRings;
    }
    return hr;
  });
}

CQVProvCFBService::~CQVProvCFBService() = default;
HRESULT CQVProvCFBService::get_ForwardToNumber(BSTR* value) { return TextOut(forward_to_number_, value); }
HRESULT CQVProvCFBService::put_ForwardToNumber(BSTR value) { return StoreWide(value, &forward_to_number_); }
// Busy forwarding has the number as its one extra setting. It can be read from a response through
// this class, although the modify request does not accept it.
HRESULT CQVProvCFBService::SetUserService(QVUserService type, const CUserService& service) {
  return Guarded([&] {
    const HRESULT hr = CQVProvUserService::SetUserService(type, service);
    if (const auto* cfb = dynamic_cast<const CCFBService*>(&service)) {
      forward_to_number_ = platform::Utf8ToWide(cfb->forwardToNumber);
    }
    return hr;
  });
}

CQVProvROService::~CQVProvROService() = default;
HRESULT CQVProvROService::get_Telephone(BSTR* value) { return TextOut(telephone_, value); }
HRESULT CQVProvROService::put_Telephone(BSTR value) { return StoreWide(value, &telephone_); }
HRESULT CQVProvROService::SetUserService(QVUserService type, const CUserService& service) {
  return Guarded([&] {
    const HRESULT hr = CQVProvUserService::SetUserService(type, service);
    // The number arrives as UTF-8 and is kept wide, ready for get_Telephone.
    if (const auto* ro = dynamic_cast<const CROService*>(&service)) telephone_ = platform::Utf8ToWide(ro->telephone);
    return hr;
  });
}

// CreateUserService picks this class for service types that have no case of their own.
CQVProvUnimplementedService::~CQVProvUnimplementedService() = default;

// ---- CQVProvUserServices ----------------------------------------------------------

CQVProvUserServices::~CQVProvUserServices() = default;

HRESULT CQVProvUserServices::get_Count(LONG* count) { return LongOut(static_cast<LONG>(services_.size()), count); }

// Hands out the service at a zero-based position with a reference the caller must release. With
// three services, 0 to 2 are valid and 3 gives E_INVALIDARG, leaving the out-argument untouched.
HRESULT CQVProvUserServices::get_UserService(LONG index, IQVProvUserService** service) {
  if (service == nullptr) return E_POINTER;
  // The negative check comes first because the cast to size_t would turn -1 into a huge number.
  if (index < 0 || static_cast<size_t>(index) >= services_.size()) return E_INVALIDARG;
  *service = services_[index].Get();
  (*service)->AddRef();
  return S_OK;
}

HRESULT CQVProvUserServices::Add(IQVProvUserService* service) {
  if (service == nullptr) return E_POINTER;
  QVUserService type = us_none;
  // The type must lie strictly between the two markers, so an object has to be given its type
  // before it is added. A failed read of the type is treated the same way.
  if (FAILED(service->get_NameType(&type)) || type <= us_begin || type >= us_end) return E_FAIL;
  return Guarded([&] {
    // Appended without a check for duplicates, so two services of one type are both kept and
    // counted.
    services_.emplace_back(service);
    return S_OK;
  });
}

// Searches in the order of adding and returns the first service of the type, with a reference for
// the caller. A second one of the same type can be reached just by index.
HRESULT CQVProvUserServices::GetUserService(QVUserService type, IQVProvUserService** service) {
  if (service == nullptr) return E_POINTER;
  for (const auto& candidate : services_) {
    QVUserService candidate_type = us_none;
    // The type is asked from each object during the search, so a change made after Add counts. An
    // object that fails to answer is passed over.
    if (SUCCEEDED(candidate->get_NameType(&candidate_type)) && candidate_type == type) {
      *service = candidate.Get();
      (*service)->AddRef();
      return S_OK;
    }
  }
  // No service of this type was found; the out-argument has not been written, so callers must
  // check the result before using it.
  return E_FAIL;
}
