/*
 * Holds call-in ids as narrow strings in one vector: Add converts and appends, get_Item converts
 * back, and get_Item and Remove accept indexes from 0 to size minus one.
 */
#include "capmessages/cap_objects.h"
#include "capmessages/com_conversions.h"

namespace capmessages {

HRESULT CCallInIdCollectionObject::get_Item(LONG index, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= ids_.size()) return E_INVALIDARG;
  return TextOut(ids_[static_cast<size_t>(index)], value);
}

HRESULT CCallInIdCollectionObject::get_Count(LONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<LONG>(ids_.size());
  return S_OK;
}

HRESULT CCallInIdCollectionObject::Remove(LONG index) {
  if (index < 0 || static_cast<size_t>(index) >= ids_.size()) return E_INVALIDARG;
  // Later ids move down one place: removing index 0 of three leaves the old 1 and 2 at 0 and 1.
  ids_.erase(ids_.begin() + index);
  return S_OK;
}

HRESULT CCallInIdCollectionObject::Add(BSTR text) {
  return Guarded([&] {
    ids_.push_back(NarrowText(text));
    return S_OK;
  });
}

}  // namespace capmessages
