// The COM objects of the session and call messages.
#include "capmessages/cap_objects.h"
#include "capmessages/com_conversions.h"
#include "com/creation.h"
#include "text/wtext.h"

namespace capmessages {
namespace {

// Action words by QVCallActionType value; 0 has a word of its own, which the
// word table does not hold.
constexpr char kUnsupportedAction[] = "Unsupported";
// The entry for an action stands at its value minus one, so 1 finds kWordDial and 12 finds
// kWordConfRelease. The order must follow the enumeration: a word inserted in the middle would
// shift every action after it.
constexpr CapWord kActionWords[] = {
    kWordDial,        kWordRedial, kWordHold,      kWordRelease,  kWordAnswer,     kWordXfer,
    kWordXferConsult, kWordXferVm, kWordConfStart, kWordConfHold, kWordConfAnswer, kWordConfRelease,
};

// A number mapped onto an enumeration whose members run from 0 to last;
// anything outside gives unknown.
template <class Enum>
HRESULT RangeOut(const std::string& field, LONG last, Enum unknown, Enum* out) {
  // The pointer is tested before the text is converted, so a null out yields E_POINTER whatever
  // the field holds.
  if (out == nullptr) return E_POINTER;
  // The bound last is itself valid. With a last of 2, the numbers 0, 1 and 2 pass through as
  // enumerators, while 3 and -1 give unknown.
  const LONG number = NumberOf(field);
  *out = number >= 0 && number <= last ? static_cast<Enum>(number) : unknown;
  // A number out of range is not an error to the caller, who has to compare the result with the
  // unknown member instead of relying on the HRESULT.
  return S_OK;
}

}  // namespace

// --- QVExecUnRegister

HRESULT CQVExecUnRegisterObject::get_UserType(QVUserTypes* value) { return UserTypeOut(message().userType, value); }
// Setters write straight into the message's own string field, with no copy kept in the COM object.
// The next CUnRegister::ToXML therefore sends whatever was put last.
HRESULT CQVExecUnRegisterObject::put_UserType(QVUserTypes value) { return UserTypeIn(value, &message().userType); }
HRESULT CQVExecUnRegisterObject::get_ApplicationID(BSTR* value) { return TextOut(message().applicationId, value); }
HRESULT CQVExecUnRegisterObject::put_ApplicationID(BSTR value) { return TextIn(value, &message().applicationId); }
HRESULT CQVExecUnRegisterObject::get_UserLogoutReason(BSTR* value) {
  return TextOut(message().userLogoutReason, value);
}
HRESULT CQVExecUnRegisterObject::put_UserLogoutReason(BSTR value) { return TextIn(value, &message().userLogoutReason); }
HRESULT CQVExecUnRegisterObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }
HRESULT CQVExecUnRegisterObject::put_UserUID(BSTR value) { return TextIn(value, &message().userUid); }

// --- QVExecSessionUpdate

HRESULT CQVExecSessionUpdateObject::get_UserType(QVUserTypes* value) { return UserTypeOut(message().userType, value); }
// Counts and flags are held as the text that was received and converted anew at each read, so the
// helper chosen here decides how that text is understood.
HRESULT CQVExecSessionUpdateObject::get_NumCalls(LONG* value) { return NumberOut(message().numCalls, value); }
HRESULT CQVExecSessionUpdateObject::get_MaxCalls(LONG* value) { return NumberOut(message().maxCalls, value); }
HRESULT CQVExecSessionUpdateObject::get_OffHook(LONG* value) { return FlagOut(message().offHook, value); }
HRESULT CQVExecSessionUpdateObject::get_EPControl(LONG* value) { return FlagOut(message().epControl, value); }
// Reads the marker CSessionUpdate::SetValue leaves, not a value from the server. It says that a
// conference was mentioned: one reported as released still sets it, so the state has to be asked
// for separately.
HRESULT CQVExecSessionUpdateObject::get_Conference(LONG* value) { return FlagOut(message().conference, value); }

// Compares the stored text with three known words, ignoring case. Text that matches none of them
// gives conf_unknown and still S_OK, so a new state word from the server does not make the call
// fail.
HRESULT CQVExecSessionUpdateObject::get_ConferenceState(QVConfState* value) {
  if (value == nullptr) return E_POINTER;
  const std::string& state = message().conferenceState;
  if (EqualsIgnoringCase(state, CapWordTable[kWordActive])) {
    *value = conf_active;
  } else if (EqualsIgnoringCase(state, CapWordTable[kWordReleased])) {
    *value = conf_released;
  } else if (EqualsIgnoringCase(state, CapWordTable[kWordHeld])) {
    *value = conf_held;
  } else {
    *value = conf_unknown;
  }
  return S_OK;
}

// Builds a new collection at every call and fills it from the ids gathered by
// CSessionUpdate::SetValue. A caller that alters its collection does not change the message, and
// two reads give two separate objects. With no ids the result is an empty collection, not a null
// pointer.
HRESULT CQVExecSessionUpdateObject::get_CallInIDCollection(ICallInIdCollection** value) {
  if (value == nullptr) return E_POINTER;
  return Guarded([&] {
    platform::com::ComPtr<ICallInIdCollection> collection;
    // The object is created through COM by its class id, so the failure code of the creation is
    // handed to the caller unchanged.
    const HRESULT hr =
        CoCreateInstance(CLSID_CallInIDCollection, nullptr, CLSCTX_ALL, IID_ICallInIdCollection, collection.AsOut());
    if (FAILED(hr)) return hr;
    // Filling goes through Add of the implementing class, so the class behind the interface
    // pointer is needed; if it cannot be obtained, the call ends with E_FAIL.
    const platform::com::ComPtr<CCallInIdCollection> ids = CapClassOf<CCallInIdCollection>(collection.Get());
    if (!ids) return E_FAIL;
    // Ids are added in document order. They are stored as UTF-8 and have to be widened before they
    // can become a BSTR.
    for (const std::string& id : message().callInIds) {
      platform::com::BStr text(platform::Utf8ToWide(id));
      const HRESULT added = ids->Add(text.Get());
      // One failed Add abandons the whole collection; the caller gets the error and never a partly
      // filled list.
      if (FAILED(added)) return added;
    }
    *value = collection.Detach();
    // Ownership passes to the caller only at the Detach just above. Every earlier return leaves
    // *value unwritten, so it must not be read after a failure.
    return S_OK;
  });
}

HRESULT CQVExecSessionUpdateObject::get_MonitoredUserUID(BSTR* value) {
  return TextOut(message().monitoredUserUid, value);
}
HRESULT CQVExecSessionUpdateObject::get_BPhone(LONG* value) { return FlagOut(message().bPhone, value); }
HRESULT CQVExecSessionUpdateObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }

// --- QVExecProfileUpdate

HRESULT CQVExecProfileUpdateObject::get_UserType(QVUserTypes* value) { return UserTypeOut(message().userType, value); }
// The field is either empty or the word that CProfileUpdate::SetValue stores on seeing the
// element, so this tells whether the element was present, not what it contained.
HRESULT CQVExecProfileUpdateObject::get_InitialUpdate(LONG* value) { return FlagOut(message().initialUpdate, value); }
HRESULT CQVExecProfileUpdateObject::get_FirstName(BSTR* value) { return TextOut(message().firstName, value); }
HRESULT CQVExecProfileUpdateObject::get_LastName(BSTR* value) { return TextOut(message().lastName, value); }
HRESULT CQVExecProfileUpdateObject::get_Phone(BSTR* value) { return TextOut(message().phone, value); }
HRESULT CQVExecProfileUpdateObject::get_Extension(BSTR* value) { return TextOut(message().extension, value); }
HRESULT CQVExecProfileUpdateObject::get_Email(BSTR* value) { return TextOut(message().email, value); }
HRESULT CQVExecProfileUpdateObject::get_GroupName(BSTR* value) { return TextOut(message().groupName, value); }
HRESULT CQVExecProfileUpdateObject::get_ServiceProviderName(BSTR* value) {
  return TextOut(message().serviceProviderName, value);
}
HRESULT CQVExecProfileUpdateObject::get_SupportEmail(BSTR* value) { return TextOut(message().supportEmail, value); }
// For the switches from here to LI an absent value reads as unassigned, unlike the voice-messaging
// ones further down, which read it as off. Swapping the two fallbacks would change what a client
// sees for a service the profile does not mention.
HRESULT CQVExecProfileUpdateObject::get_CFA(QVSwitch* value) { return SwitchOut(message().cfa, unassigned, value); }
// CPE is handed out as plain text although it stands among the switches, so no fallback applies to
// it.
HRESULT CQVExecProfileUpdateObject::get_CPE(BSTR* value) { return TextOut(message().cpe, value); }
HRESULT CQVExecProfileUpdateObject::get_DND(QVSwitch* value) { return SwitchOut(message().dnd, unassigned, value); }
HRESULT CQVExecProfileUpdateObject::get_LNRD(QVSwitch* value) { return SwitchOut(message().lnrd, unassigned, value); }
HRESULT CQVExecProfileUpdateObject::get_OI(QVSwitch* value) { return SwitchOut(message().oi, unassigned, value); }
HRESULT CQVExecProfileUpdateObject::get_RO(QVSwitch* value) { return SwitchOut(message().ro, unassigned, value); }
HRESULT CQVExecProfileUpdateObject::get_LI(QVSwitch* value) { return SwitchOut(message().li, unassigned, value); }
// The voice-messaging switches read an absent value as off.
HRESULT CQVExecProfileUpdateObject::get_VoiceMessaging(QVSwitch* value) {
  return SwitchOut(message().voiceMessaging, off, value);
}
HRESULT CQVExecProfileUpdateObject::get_VoiceMessagingGroup(QVSwitch* value) {
  return SwitchOut(message().voiceMessagingGroup, off, value);
}
HRESULT CQVExecProfileUpdateObject::get_ThirdPartyVoiceMessaging(QVSwitch* value) {
  return SwitchOut(message().thirdPartyVoiceMessaging, off, value);
}
HRESULT CQVExecProfileUpdateObject::get_ThirdPartyVoiceMessagingGroup(QVSwitch* value) {
  return SwitchOut(message().thirdPartyVMGroup, off, value);
}
HRESULT CQVExecProfileUpdateObject::get_MonitoredUserUID(BSTR* value) {
  return TextOut(message().monitoredUserUid, value);
}
HRESULT CQVExecProfileUpdateObject::get_Mobile(BSTR* value) { return TextOut(message().mobile, value); }
HRESULT CQVExecProfileUpdateObject::get_Pager(BSTR* value) { return TextOut(message().pager, value); }
HRESULT CQVExecProfileUpdateObject::get_Department(BSTR* value) { return TextOut(message().department, value); }
HRESULT CQVExecProfileUpdateObject::get_Title(BSTR* value) { return TextOut(message().title, value); }
HRESULT CQVExecProfileUpdateObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }

// --- QVExecCallUpdate

HRESULT CQVExecCallUpdateObject::get_UserType(QVUserTypes* value) { return UserTypeOut(message().userType, value); }
HRESULT CQVExecCallUpdateObject::get_CallID(BSTR* value) { return TextOut(message().callId, value); }
HRESULT CQVExecCallUpdateObject::get_ExtTrackingID(BSTR* value) { return TextOut(message().extTrackingId, value); }
HRESULT CQVExecCallUpdateObject::get_Appearance(LONG* value) { return NumberOut(message().appearance, value); }
// The second argument must be the enumeration's highest regular member. A member added after
// pers_terminator would read as pers_unknown until this bound is moved.
HRESULT CQVExecCallUpdateObject::get_Personality(QVPersonality* value) {
  return RangeOut(message().personality, pers_terminator, pers_unknown, value);
}
// The server's number is used directly as the enumerator, so the members of QVCallState have to
// keep their numeric values.
HRESULT CQVExecCallUpdateObject::get_State(QVCallState* value) {
  return RangeOut(message().state, cs_detached, cs_unknown, value);
}
// The same mapping up to rc_dial_tone_timeout; a cause with a higher number is reported as
// rc_unknown, not as a failure.
HRESULT CQVExecCallUpdateObject::get_ReleaseCause(QVReleaseCause* value) {
  return RangeOut(message().releaseCause, rc_dial_tone_timeout, rc_unknown, value);
}
HRESULT CQVExecCallUpdateObject::get_RemoteCountryCode(BSTR* value) {
  return TextOut(message().remoteCountryCode, value);
}
HRESULT CQVExecCallUpdateObject::get_RemoteNumber(BSTR* value) { return TextOut(message().remoteNumber, value); }
HRESULT CQVExecCallUpdateObject::get_RemoteName(BSTR* value) { return TextOut(message().remoteName, value); }
HRESULT CQVExecCallUpdateObject::get_LocalAtlType(QVLocalAltType* value) {
  return RangeOut(message().localAltType, alt_alt2, alt_unknown, value);
}
HRESULT CQVExecCallUpdateObject::get_MonitoredUserUID(BSTR* value) {
  return TextOut(message().monitoredUserUid, value);
}
HRESULT CQVExecCallUpdateObject::get_Department(BSTR* value) { return TextOut(message().department, value); }
HRESULT CQVExecCallUpdateObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }

// --- QVExecCallAction

HRESULT CQVExecCallActionObject::put_UserType(QVUserTypes value) { return UserTypeIn(value, &message().userType); }

// Translates the action into its protocol word at once, so CCallAction::ToXML only has to copy the
// text. The message keeps the word alone, not the number it came from.
HRESULT CQVExecCallActionObject::put_ActionType(QVCallActionType value) {
  return Guarded([&] {
    std::string& word = message().actionType;
    // Handled apart from the table because value - 1 would give an index of -1 here.
    if (value == at_unsuported) {
      word = kUnsupportedAction;
    } else if (value > at_unsuported && value <= at_confrelease) {
      // Both bounds of the test above protect this lookup: value 3 reads index 2, kWordHold. If
      // actions are added after at_confrelease, the table and the upper bound have to grow
      // together.
      word = CapWordTable[kActionWords[value - 1]];
    } else {
      // A value outside the enumeration wipes any word set earlier and still returns S_OK, so a
      // previous action cannot be sent by mistake in its place.
      word.clear();
    }
    return S_OK;
  });
}

// Adds one parameter per call and never replaces an earlier one: passing the same name twice makes
// ToXML write two elements, in call order. Nothing in this object empties the list, so a reused
// object still carries its former parameters.
HRESULT CQVExecCallActionObject::put_ActionParamAttribute(BSTR name, BSTR value) {
  // A null value is refused before anything is appended, so the list is unchanged after
  // E_INVALIDARG.
  if (value == nullptr) return E_INVALIDARG;
  return Guarded([&] {
    message().actionParams.push_back({NarrowText(name), NarrowText(value)});
    return S_OK;
  });
}

HRESULT CQVExecCallActionObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }
HRESULT CQVExecCallActionObject::put_UserUID(BSTR value) { return TextIn(value, &message().userUid); }
HRESULT CQVExecCallActionObject::get_UserType(QVUserTypes* value) { return UserTypeOut(message().userType, value); }

// --- QVExecCallControlInfo

HRESULT CQVExecCallControlInfoObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().userType, value);
}
HRESULT CQVExecCallControlInfoObject::get_CallID(BSTR* value) { return TextOut(message().callId, value); }
HRESULT CQVExecCallControlInfoObject::get_ExtTrackingID(BSTR* value) { return TextOut(message().extTrackingId, value); }

HRESULT CQVExecCallControlInfoObject::get_Control(LONG* value) { return FlagOut(message().control, value); }

// Works like the conference state: the text is compared with the answer and hold words ignoring
// case, and anything else, including a message without a control type, gives ct_unknown with S_OK.
HRESULT CQVExecCallControlInfoObject::get_ControlType(QVControlType* value) {
  if (value == nullptr) return E_POINTER;
  const std::string& type = message().controlType;
  if (EqualsIgnoringCase(type, CapWordTable[kWordControlAnswer])) {
    *value = ct_answer;
  } else if (EqualsIgnoringCase(type, CapWordTable[kWordControlHold])) {
    *value = ct_hold;
  } else {
    *value = ct_unknown;
  }
  return S_OK;
}

HRESULT CQVExecCallControlInfoObject::put_Control(LONG value) {
  if (value == 0) return E_INVALIDARG;
  return Guarded([&] {
    message().control = CapWordTable[value == 1 ? kWordTrue : kWordFalse];
    return S_OK;
  });
}

// CCallControlInfo does not override ToXML, so the values put through these setters come back from
// the getters but are not written to a document.
HRESULT CQVExecCallControlInfoObject::put_ExtTrackingID(BSTR value) { return TextIn(value, &message().extTrackingId); }
HRESULT CQVExecCallControlInfoObject::put_CallID(BSTR value) { return TextIn(value, &message().callId); }
HRESULT CQVExecCallControlInfoObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }
HRESULT CQVExecCallControlInfoObject::put_UserUID(BSTR value) { return TextIn(value, &message().userUid); }

// --- QVExecServerStatusRequest

HRESULT CQVExecServerStatusRequestObject::put_UserUID(BSTR value) { return TextIn(value, &message().userUid); }
// The user type and UID are the two values CSeverStatusRequest::ToXML writes, so both should be
// put before the probe is turned into text.
HRESULT CQVExecServerStatusRequestObject::put_UserType(QVUserTypes value) {
  return UserTypeIn(value, &message().userType);
}

}  // namespace capmessages
