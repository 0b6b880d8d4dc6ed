// CCTIDatagate: the CRM search for a call (log queries for the records that
// the call's attached data names, IVR queries, the phone search) and the
// conversion of records into related objects.
#include <algorithm>
#include <map>

#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/datagate_internal.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/record_ids.h"
#include "callpane/framework/search_worker.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;
using namespace cti::datagate;

namespace {

constexpr wchar_t kLogWhoKey[] = L"LOG_WHO";
constexpr wchar_t kLogWhatKey[] = L"LOG_WHAT";
constexpr wchar_t kCommentsKey[] = L"COMMENTS";

bool Contains(const CTIStringList& list, const std::wstring& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Uses find rather than operator[], so a missing key gives an empty text and adds no entry to the
// map.
std::wstring ValueOf(const CTIStringMap& map, const wchar_t* key) {
  auto it = map.find(key);
  return it == map.end() ? std::wstring() : it->second;
}

void LogCount(int level, const wchar_t* format, int count) {
  if (CCTILogger* logger = GetLogger()) logger->Log(level, format, count);
}

}  // namespace

// Covers each object of the layout in the map's ascending order. The text is only built and logged
// here; Search runs it directly and SearchAsync hands it to the search thread.
std::wstring CCTIDatagate::GenerateAniQuery(int call_type, const std::wstring& number) {
  const CTIFieldLayout& layout = GetLayout(call_type);
  std::vector<std::pair<std::wstring, std::wstring>> objects;
  for (const auto& entry : layout) objects.emplace_back(entry.first, BuildFieldList(layout, entry.first));
  const std::wstring query = BuildAniQuery(number, objects);
  LogString(2, L"Generated query %s.", query);
  return query;
}

// Turns attached data with "Object.Field" keys into one query per object, appended to queries.
// Contact.FirstName and Contact.LastName give a single CONTACT query whose two conditions are
// joined by "and". An entry that fails a check is skipped without stopping the others.
void CCTIDatagate::GenerateRQLQueries(int call_type, const CTIStringMap& attached_data, CTIStringList& queries) {
  const CTIFieldLayout& layout = GetLayout(call_type);
  std::map<std::wstring, std::wstring, platform::Utf16Less> by_object;
  for (const auto& [key, value] : attached_data) {
    const size_t dot = key.find(L'.');
    // Keys without a dot, such as LOG_WHO or COMMENTS, name no field.
    if (dot == std::wstring::npos) continue;
    // The layout's keys are upper case, so the object is converted; the field keeps its case and
    // must match the described name exactly.
    const std::wstring object = ToUpper(key.substr(0, dot));
    const std::wstring field = key.substr(dot + 1);
    // PopulateQueryResults passes over objects outside the layout, so a query for one would show
    // nothing.
    if (layout.find(object) == layout.end()) continue;
    const std::optional<CTIStringList> fields = QueryObjectInfo(session_.Get(), object);
    // The field name comes from the attached data and enters the query unescaped. Requiring it to
    // be one of the object's described fields is what keeps other text out.
    if (!fields || !Contains(*fields, field)) {
      LogString2(2,
                 L"CCTIDatagate::GenerateRQLQueries: The field %s of object %s is not valid for this user; could not "
                 L"create query with that field in the where clause.",
                 field, object);
      continue;
    }
    // A dropped condition leaves the object's other conditions in force. An object with no
    // condition left gets no query, since its map entry is created further down.
    const std::optional<std::wstring> condition = BuildCondition(field, value, GetNonQuotedType(object, field));
    if (!condition) {
      LogString2(2,
                 L"CCTIDatagate::GenerateRQLQueries: The value for field %s of object %s is not a literal of the "
                 L"field's kind; the entry was skipped.",
                 field, object);
      continue;
    }
    // The first condition for an object creates an empty text here, which is the sign to write the
    // Select part.
    std::wstring& query = by_object[object];
    if (query.empty()) {
      query = L"Select " + BuildFieldList(layout, object) + L" From " + object + L" Where " + *condition;
    } else {
      query += L" and " + *condition;
    }
  }
  for (const auto& entry : by_object) {
    LogString(2, L"Generated query %s.", entry.second);
    queries.push_back(entry.second);
  }
}

// Looks up one record named by the attached data. It goes into results when its object is in the
// layout, and into the call log, if there is one, in either case. Errors while running or reading
// the query are logged and not passed on, so Search carries on with its other entries.
void CCTIDatagate::RunLogQuery(int call_type, const std::wstring& object, const std::wstring& id,
                               CCTICallLog* call_log, CTIRelatedObjectSetList& results) {
  const std::wstring upper = ToUpper(object);
  // The object name is outside input that goes unescaped into the From part, so it must be one
  // that the CRM describes for this user.
  if (!QueryObjectInfo(session_.Get(), upper)) {
    LogString(2,
              L"CCTIDatagate::GenerateLogQuery: The object %s is not valid for this user; could not create query "
              L"with that object.",
              upper);
    return;
  }
  const CTIFieldLayout& layout = GetLayout(call_type);
  const bool in_layout = layout.find(upper) != layout.end();
  // Outside the layout the name fields are enough, because the record is then used just for its
  // display name in the call log.
  const std::wstring select =
      in_layout ? BuildFieldList(layout, upper) : Join(GetNameFields(upper).value_or(CTIStringList{}), L",");
  const std::wstring query = BuildLogQuery(select, upper, id);
  LogString(2, L"CCTIDatagate::RunLogQuery: Generated query: %s.", query);
  try {
    const ComPtr<ICirlaQueryResult> result = RunQuery(session_.Get(), query);
    if (in_layout) PopulateQueryResults(session_.Get(), result.Get(), layout, results, false);
    for (const ComPtr<ICirlaRecord>& record : RecordsOf(result.Get())) {
      BStr label;
      Check(record->get_ObjectLabel(&label));
      const std::wstring name = GetRecordDisplayName(session_.Get(), record.Get());
      // The log object gets the id that was passed in, not one read from the record: the select
      // list for an object outside the layout need not contain Id.
      std::wstring log_id = id;
      if (call_log != nullptr) call_log->AddLogObject(log_id, label.Text(), name, ObjectNameOf(record.Get()), false, true);
    }
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::RunLogQuery: Error running query: %s.", SessionErrorText(session_.Get()));
  }
}

// Searches in up to three stages on the calling thread: the records named by LOG_WHO and LOG_WHAT,
// then the queries from the other attached data, then the phone number. Naming a record rules out
// both later stages, and records found by the second rule out the third.
void CCTIDatagate::Search(int call_type, const std::wstring& number, const CTIStringMap& attached_data,
                          CCTICallLog* call_log, CTIRelatedObjectSetList& results, bool search_by_number) {
  if (!session_) {
    LogString(1, L"CCTIDatagate::Search: There is no CRM session yet; nothing was searched.", L"");
    return;
  }
  // Held by value, so the GetLayout calls made by the functions below cannot change the layout
  // that the results are filled from.
  const CTIFieldLayout layout = GetLayout(call_type);
  if (!attached_data.empty()) {
    bool ivr_search = true;
    // LOG_WHO and LOG_WHAT serve the call log. Without one they are not looked at, and the IVR
    // stage stays on.
    if (call_log != nullptr) {
      std::wstring who_id, what_id;
      for (const auto& [key, value] : attached_data) {
        if (key == kCommentsKey) {
          call_log->SetComments(value);
          continue;
        }
        if (key != kLogWhoKey && key != kLogWhatKey) continue;
        // The value has the form "Object:id", so "Contact:123" gives the object Contact and the id
        // 123. Without a colon, or with nothing after it, the entry is skipped and the later
        // stages stay possible.
        const size_t colon = value.find(L':');
        if (colon == std::wstring::npos || colon + 1 == value.size()) {
          LogString2(1, L"CCTIDatagate::Search: Error: no object type found in %s value %s.", key, value);
          continue;
        }
        const std::wstring id = value.substr(colon + 1);
        RunLogQuery(call_type, value.substr(0, colon), id, call_log, results);
        // The call log keys its entries by the id's first 15 characters.
        (key == kLogWhoKey ? who_id : what_id) = RecordIdKey(id);
        // RunLogQuery reports no outcome, so the later stages are off even when the record was not
        // found or its query failed.
        ivr_search = false;
        search_by_number = false;
      }
      // Selection waits until the loop has added the log objects. A key that was absent leaves its
      // id empty here.
      call_log->SelectLogObject(who_id, true);
      call_log->SelectLogObject(what_id, true);
    }
    if (ivr_search) {
      CTIStringList queries;
      GenerateRQLQueries(call_type, attached_data, queries);
      int total = 0;
      for (const std::wstring& query : queries) {
        // The handler sits inside the loop, so one failing query does not keep the rest from
        // running.
        try {
          total += PopulateQueryResults(session_.Get(), RunQuery(session_.Get(), query).Get(), layout, results, false);
        } catch (const ComError&) {
          LogString(1, L"CCTIDatagate::Search: Error running IVR query: %s.", SessionErrorText(session_.Get()));
        }
      }
      // The total counts records walked, including those that were not shown, so a match outside
      // the layout also prevents the phone search.
      if (total > 0) search_by_number = false;
    }
  }
  if (!search_by_number || number.empty()) return;
  const std::wstring query = GenerateAniQuery(call_type, number);
  try {
    // Person accounts are hidden as contacts in the phone search alone; the earlier stages pass
    // false and show the contact that the attached data asked for.
    PopulateQueryResults(session_.Get(), RunSearch(session_.Get(), query).Get(), layout, results, HasPersonAccounts());
  } catch (const ComError&) {
    LogString(1, L"%s", SessionErrorText(session_.Get()));
  }
}

// Builds the query texts on the calling thread and gives them to the search thread in one call, so
// no results exist yet on return. Unlike Search it drops no stage here: the who and what values,
// the IVR queries and the number query are passed on together.
void CCTIDatagate::SearchAsync(const std::wstring& call_id, int call_type, const std::wstring& number,
                               const CTIStringMap& attached_data, bool search_by_number) {
  const std::wstring who = ValueOf(attached_data, kLogWhoKey);
  const std::wstring what = ValueOf(attached_data, kLogWhatKey);
  CTIStringList queries;
  GenerateRQLQueries(call_type, attached_data, queries);
  // Without a number there is nothing to look up in the phone fields (as in
  // Search); a search for empty braces would only be refused by the CRM.
  const std::wstring number_query =
      search_by_number && !number.empty() ? GenerateAniQuery(call_type, number) : std::wstring();
  if (search_thread_) {
    search_thread_->Search(call_type, call_id, number, who, what, queries, number_query);
  } else {
    LogString(1, L"CCTIDatagate::SearchAsync: Could not search; search thread does not exist.", L"");
  }
  // Comments need no query, so they are set at once, even when there is no search thread.
  auto comments = attached_data.find(kCommentsKey);
  if (comments == attached_data.end() || comments->second.empty() || owner_ == nullptr) return;
  if (CCTICallLog* call_log = owner_->FindCallLog(call_id)) call_log->SetComments(comments->second);
}

// Adds the records to results, grouped by object, and returns how many were walked, not how many
// were added. A result that reports an error gives 0. If a call fails midway, the count so far is
// returned and what was already added stays.
int CCTIDatagate::PopulateQueryResults(ICirlaSession* session, ICirlaQueryResult* result, const CTIFieldLayout& layout,
                                       CTIRelatedObjectSetList& results, bool hide_person_accounts) {
  int walked = 0;
  try {
    LONG error = 0;
    Check(result->get_ErrorNumber(&error));
    if (error != 0) {
      LogString(1, L"CCTIDatagate::PopulateQueryResults: Error in ANI query: %s.", SessionErrorText(session));
      return 0;
    }
    LONG size = 0;
    Check(result->get_Count(&size));
    LogCount(2, L"CCTIDatagate::PopulateQueryResults: ANI query found %d results.", size);
    for (const ComPtr<ICirlaRecord>& record : RecordsOf(result)) {
      ++walked;
      const std::wstring type = ObjectNameOf(record.Get());
      bool person_account = false;
      if (hide_person_accounts && type == L"CONTACT") {
        ComPtr<ICirlaField> field;
        Variant value;
        // Tested with SUCCEEDED instead of Check: a missing field must not end the whole walk by
        // an exception, and the contact is then treated as an ordinary one.
        if (SUCCEEDED(record->get_Field(Variant(L"IsPersonAccount").Get(), &field)) && field &&
            SUCCEEDED(field->get_Value(&value))) {
          person_account = IsTrueValue(value.Get());
        } else {
          LogString(2, L"CCTIDatagate::PopulateQueryResults: No IsPersonAccount field found.  Contact will be shown.",
                    L"");
        }
      }
      const std::wstring id = GetFieldValue(session, record.Get(), L"Id");
      const std::wstring name = GetRecordDisplayName(session, record.Get());
      auto fields = layout.find(type);
      // Such a record is not added, but it was already counted in walked.
      if (fields == layout.end() || fields->second.empty() || person_account) continue;
      CCTIRelatedObjectSet* set = GetRelatedObjectSet(results, record.Get());
      auto owned = std::make_unique<CCTIRelatedObject>(id, name);
      // Ownership moves into the set on the next line, so this plain pointer is kept for adding
      // the fields afterwards.
      CCTIRelatedObject* related = owned.get();
      set->AddRelatedObject(std::move(owned));
      // Field details are filled in for a single hit only. With several records each keeps just
      // its id and name.
      if (size != 1) continue;
      const std::optional<CTIStringList> name_fields = GetNameFields(type);
      for (const std::wstring& layout_field : fields->second) {
        // A name field of the layout is shown as the composed name: for a layout field FirstName
        // the entry added is Name with the full display name.
        if (name_fields && Contains(*name_fields, layout_field)) {
          related->AddField(std::make_unique<CCTIField>(L"Name", L"", name));
          continue;
        }
        ComPtr<ICirlaField> field;
        Check(record->get_Field(Variant(layout_field).Get(), &field));
        if (!field) continue;  // not among the fields that the query returned
        BStr api_name, label;
        Variant value;
        Check(field->get_Name(&api_name));
        Check(field->get_Label(&label));
        Check(field->get_Value(&value));
        auto shown = std::make_unique<CCTIField>(api_name.Text(), label.Text(), VariantToText(value.Get()));
        // Decided by the value's type, because after VariantToText a yes/no value is text like any
        // other.
        shown->SetCheckbox(value.Type() == VT_BOOL);
        related->AddField(std::move(shown));
      }
    }
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::PopulateQueryResults: Error while getting results from ANI query: %s.",
              SessionErrorText(session));
  }
  return walked;
}

// A non-empty field called Name is the answer by itself. Otherwise the fields marked as name
// fields are joined by blanks in record order, "Ann" and "Lee" giving "Ann Lee". A failed call
// raises ComError, which both callers catch.
std::wstring CCTIDatagate::GetRecordDisplayName(ICirlaSession*, ICirlaRecord* record) {
  std::wstring joined;
  LONG count = 0;
  Check(record->get_FieldCount(&count));
  for (LONG i = 0; i < count; ++i) {
    ComPtr<ICirlaField> field;
    Check(record->get_FieldAt(i, &field));
    BStr api_name;
    Check(field->get_Name(&api_name));
    Variant value;
    if (api_name.Text() == L"Name") {
      Check(field->get_Value(&value));
      const std::wstring name = VariantToText(value.Get());
      // An empty Name ends the loop too, and the parts joined before it are returned.
      return name.empty() ? joined : name;
    }
    VARIANT_BOOL is_name = VARIANT_FALSE;
    Check(field->get_IsNameField(&is_name));
    if (is_name == VARIANT_FALSE) continue;
    Check(field->get_Value(&value));
    joined += (joined.empty() ? L"" : L" ") + VariantToText(value.Get());
  }
  return joined;
}

// Finds the set by the upper-case object name, or adds one with the labels of this first record.
// The list keeps ownership; since it holds pointers, a returned set stays where it is when the
// list grows.
CCTIRelatedObjectSet* CCTIDatagate::GetRelatedObjectSet(CTIRelatedObjectSetList& results, ICirlaRecord* record) {
  const std::wstring type = ObjectNameOf(record);
  for (const auto& set : results) {
    if (set->GetObjectType() == type) return set.get();
  }
  BStr label, plural;
  Check(record->get_ObjectLabel(&label));
  Check(record->get_ObjectPluralLabel(&plural));
  results.push_back(std::make_unique<CCTIRelatedObjectSet>(type, label.Text(), plural.Text()));
  return results.back().get();
}
