// The factory: what it makes of known and unknown documents, and how it
// reports what it cannot make.
#include <string>

#include "capmessages/tests/com_test_support.h"
#include "registry/registry.h"
#include "text/wtext.h"

namespace cap_test {
namespace {

using namespace capmessages;

class CapXmlHelper : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use helper_
  // without checking it.
  void SetUp() override {
    helper_ = Create<IQVExecXMLHelper>(kProgIdQVExecXMLHelper);
    ASSERT_TRUE(helper_);
  }

  // FromXML of a text that must be refused: the out-argument stays as it was.
  HRESULT Refused(BSTR text) {
    // An address that is only compared, never dereferenced. Being neither null nor a real object,
    // it tells an out-argument that was left alone from one that was set to null.
    IQVExecMessage* const untouched = reinterpret_cast<IQVExecMessage*>(0x1234);
    IQVExecMessage* out = untouched;
    const HRESULT hr = helper_->FromXML(text, &out);
    EXPECT_EQ(out, untouched);
    return hr;
  }

  ComPtr<IQVExecXMLHelper> helper_;
};

TEST_F(CapXmlHelper, EveryMessageCommandBecomesItsObject) {
  const struct {
    const wchar_t* word;
    QVExecCommandType command;
    IID iid;
  } cases[] = {
      {L"registerAuthentication", cmd_exec_registerAuthentication, IID_IQVExecRegisterAuthentication},
      {L"responseAuthentication", cmd_exec_responseAuthentication, IID_IQVExecResponseAuthentication},
      {L"registerRequest", cmd_exec_registerRequest, IID_IQVExecRegisterRequest},
      {L"registerResponse", cmd_exec_registerResponse, IID_IQVExecRegisterResponse},
      {L"acknowledgement", cmd_exec_acknowledgement, IID_IQVExecAcknowledgement},
      {L"unRegister", cmd_exec_unRegister, IID_IQVExecUnRegister},
      {L"sessionUpdate", cmd_exec_sessionUpdate, IID_IQVExecSessionUpdate},
      {L"profileUpdate", cmd_exec_profileUpdate, IID_IQVExecProfileUpdate},
      {L"callUpdate", cmd_exec_callUpdate, IID_IQVExecCallUpdate},
      {L"callAction", cmd_exec_callAction, IID_IQVExecCallAction},
      {L"callControlInfo", cmd_exec_callControlInfo, IID_IQVExecCallControlInfo},
  };
  // The trace names the command word in a failure message. The ASSERT lines end the whole test at
  // the first command that makes no object, while a wrong type lets the remaining rows run.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.word));
    ComPtr<IQVExecMessage> message;
    ASSERT_EQ(helper_->FromXML(BStr(Received(c.word)).Get(), &message), S_OK);
    ASSERT_TRUE(message);
    EXPECT_EQ(ValueOf<QVExecCommandType>(message.Get(), &IQVExecMessage::get_CommandType), c.command);
    // The command type alone would not show that the right class was created, so the object is
    // also asked for the interface of its own kind. An IUnknown pointer can hold the answer for
    // every row.
    ComPtr<IUnknown> typed;
    EXPECT_EQ(message->QueryInterface(c.iid, typed.AsOut()), S_OK);
  }
}

TEST_F(CapXmlHelper, AnythingElseIsRefused) {
  // The texts fail for different reasons: blank, no command type, commands without a class in the
  // factory's table, a word in the wrong case, a document cut off after 80 characters, an external
  // entity and a leading null character. The last one gives its length because a string made from
  // the bare literal would end at once: 1 null and the 19 characters of the element make 20.
  const std::wstring refused[] = {
      L" \n\t ",
      L"<KestrovaDocument protocol=\"CAP\" version=\"13.0\"><command/></KestrovaDocument>",
      Received(L"serverStatusRequest"),
      Received(L"infoRequest"),
      Received(L"infoResponse"),
      Received(L"CallUpdate"),
      Received(L"getUserList"),
      Received(L"callUpdate").substr(0, 80),
      L"<!DOCTYPE KestrovaDocument [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
          Received(L"callUpdate", L"<user>&e;</user>"),
      std::wstring(L"\0<KestrovaDocument/>", 20),
  };
  for (const std::wstring& text : refused) {
    SCOPED_TRACE(platform::WideToUtf8(text.substr(0, 60)));
    EXPECT_EQ(Refused(BStr(text).Get()), E_INVALIDARG);
  }
  EXPECT_EQ(Refused(nullptr), E_INVALIDARG);
  EXPECT_EQ(Refused(BStr(L"").Get()), E_INVALIDARG);
  // The text is a good one, so the missing out-argument is the only reason left for the error.
  EXPECT_EQ(helper_->FromXML(BStr(Received(L"callUpdate")).Get(), nullptr), E_POINTER);
}

TEST_F(CapXmlHelper, MessagesOnlyTheClientSendsKeepTheirDefaults) {
  ComPtr<IQVExecCallAction> action = FromXml<IQVExecCallAction>(
      Received(L"callAction", L"<user userType=\"CallClient\" userUid=\"uid-1\"><action actionType=\"Dial\"/></user>"));
  ASSERT_TRUE(action);
  ComPtr<CQVExecCallAction> cls = CapClassOf<CQVExecCallAction>(action.Get());
  ASSERT_TRUE(cls);
  // The document carried uid-1 and CallClient, yet the getters answer the defaults: a message of
  // this kind does not take over what was parsed.
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecCallAction::get_UserUID), L"");
  EXPECT_EQ(ValueOf<QVUserTypes>(cls.Get(), &CQVExecCallAction::get_UserType), ut_unknown);
  // Writing shows the same: the attributes are there but empty, and Dial is gone.
  EXPECT_EQ(XmlOf(action.Get()),
            Sent(L"callAction", L"<user userType=\"\" userUid=\"\"><action actionType=\"\"/></user>"));

  ComPtr<IQVExecRegisterAuthentication> authentication = FromXml<IQVExecRegisterAuthentication>(
      Received(L"registerAuthentication", L"<user userType=\"CallClient\"><id>agent7</id></user>"));
  ASSERT_TRUE(authentication);
  EXPECT_EQ(TextOf(CapClassOf<CQVExecRegisterAuthentication>(authentication.Get()).Get(),
                   &CQVExecRegisterAuthentication::get_UserID),
            L"");
}

TEST_F(CapXmlHelper, ACallUpdateTakesAttributesAndElementsAlike) {
  // userUid and userType come in as attributes, while callId, state and remoteNumber are elements
  // nested in call. The text 1 in state must arrive as cs_alerting.
  ComPtr<IQVExecCallUpdate> update =
      FromXml<IQVExecCallUpdate>(Received(L"callUpdate",
                                          L"<user userUid=\"uid-1\" userType=\"CallClient\"><call><callId>c-1</callId>"
                                          L"<state>1</state><remoteNumber>5551234</remoteNumber></call></user>"));
  ASSERT_TRUE(update);
  EXPECT_EQ(TextOf(CapClassOf<CQVExecCallUpdate>(update.Get()).Get(), &CQVExecCallUpdate::get_UserUID), L"uid-1");
  EXPECT_EQ(ValueOf<QVUserTypes>(update.Get(), &IQVExecCallUpdate::get_UserType), ut_callclient_cap);
  EXPECT_EQ(TextOf(update.Get(), &IQVExecCallUpdate::get_CallID), L"c-1");
  EXPECT_EQ(ValueOf<QVCallState>(update.Get(), &IQVExecCallUpdate::get_State), cs_alerting);
  EXPECT_EQ(TextOf(update.Get(), &IQVExecCallUpdate::get_RemoteNumber), L"5551234");
}

TEST_F(CapXmlHelper, AParsedVersionIsReportedButNotWritten) {
  ComPtr<IQVExecProfileUpdate> profile = FromXml<IQVExecProfileUpdate>(
      L"<KestrovaDocument protocol=\"CAP\" version=\"12.5\"><command "
      L"commandType=\"profileUpdate\"/></KestrovaDocument>");
  ASSERT_TRUE(profile);
  // The getter answers the version of the received document, not the 13.0 that messages are
  // written with.
  EXPECT_EQ(TextOf(profile.Get(), &IQVExecMessage::get_Version), L"12.5");

  ComPtr<IQVExecUnRegister> unregister = FromXml<IQVExecUnRegister>(
      L"<KestrovaDocument protocol=\"CAP\" version=\"12.5\"><command commandType=\"unRegister\">"
      L"<commandData><user userUid=\"u\"/></commandData></command></KestrovaDocument>");
  ASSERT_TRUE(unregister);
  EXPECT_EQ(TextOf(unregister.Get(), &IQVExecMessage::get_Version), L"12.5");
  // The object has just answered 12.5, but the document it writes carries 13.0.
  EXPECT_NE(XmlOf(unregister.Get()).find(L"version=\"13.0\""), std::wstring::npos);
}

TEST_F(CapXmlHelper, ToXmlForwardsToTheMessage) {
  ComPtr<IQVExecServerStatusRequest> status = Create<IQVExecServerStatusRequest>(kProgIdQVExecServerStatusRequest);
  ComPtr<CQVExecServerStatusRequest> cls = CapClassOf<CQVExecServerStatusRequest>(status.Get());
  ASSERT_TRUE(cls);
  cls->put_UserType(ut_callclient_cap);
  cls->put_UserUID(BStr(L"uid-1").Get());
  BStr xml;
  EXPECT_EQ(helper_->ToXML(status.Get(), &xml), S_OK);
  EXPECT_EQ(xml.Text(), Sent(L"serverStatusRequest", L"<user userType=\"CallClient\" userUid=\"uid-1\"/>"));
  // The helper answers a null message itself, whereas a null out-argument is passed on and the
  // error comes from the message's own ToXML.
  EXPECT_EQ(helper_->ToXML(nullptr, &xml), E_POINTER);
  EXPECT_EQ(helper_->ToXML(status.Get(), nullptr), E_POINTER);

  // The generic message answers S_OK and writes nothing; so does the helper.
  ComPtr<IQVExecMessage> generic = Create<IQVExecMessage>(kProgIdQVExecMessage);
  // A fresh string that starts out null, so that a null afterwards shows S_OK came without a text.
  BStr nothing;
  EXPECT_EQ(helper_->ToXML(generic.Get(), &nothing), S_OK);
  EXPECT_TRUE(nothing.IsNull());
}

// A class whose registration is removed for one test and restored after it.
class CapUnregisteredClass : public CapXmlHelper {
 protected:
  // The library path is read before the key goes, since TearDown needs it to register the server
  // again. A fatal assertion in here returns only from this method, not from the test that called
  // it.
  void Unregister(const CLSID& clsid) {
    const std::wstring key = L"CLSID\\" + GuidToString(clsid);
    std::wstring path;
    ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"", &path));
    library_ = platform::WideToUtf8(path);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
  }
  // Runs after a failed test too, so later tests find the class registered again. An empty path
  // means that nothing was removed.
  void TearDown() override {
    if (!library_.empty()) {
      EXPECT_EQ(platform::com::RegisterServerLibrary(library_), S_OK);
    }
  }

  std::string library_;
};

TEST_F(CapUnregisteredClass, TheFactoryAnswersTheCreationError) {
  // The factory object was already created in SetUp, so only the message class is missing. The
  // error of CoCreateInstance comes back unchanged and the out-argument stays as it was.
  Unregister(CLSID_QVExecCallUpdate);
  EXPECT_EQ(Refused(BStr(Received(L"callUpdate")).Get()), REGDB_E_CLASSNOTREG);
  // Other commands are unaffected.
  ComPtr<IQVExecMessage> message;
  EXPECT_EQ(helper_->FromXML(BStr(Received(L"sessionUpdate")).Get(), &message), S_OK);
}

TEST_F(CapUnregisteredClass, ASessionUpdateAnswersTheCollectionsCreationError) {
  // The session must be made while everything is still registered. Its collection is created only
  // when asked for, so removing that class afterwards makes the getter fail and not the parsing.
  ComPtr<IQVExecSessionUpdate> session =
      FromXml<IQVExecSessionUpdate>(Received(L"sessionUpdate", L"<user><callInId>1</callInId></user>"));
  ASSERT_TRUE(session);
  Unregister(CLSID_CallInIDCollection);
  ComPtr<ICallInIdCollection> collection;
  EXPECT_EQ(session->get_CallInIDCollection(&collection), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(collection);
}

}  // namespace
}  // namespace cap_test
