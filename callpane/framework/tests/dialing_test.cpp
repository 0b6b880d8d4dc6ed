// The dialing commands: dial modes, the dialing rules, dialing through
// NOT_READY, click-to-dial and its record, and the first steps of transfers
// and conferences.
#include <gtest/gtest.h>

#include "callpane/framework/tests/controller_fixture.h"

namespace cti_test {
namespace {

using Names = std::vector<std::wstring>;

class DialingTest : public ControllerTest<> {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    AddLayout();
    ada_ = crm_->AddRecord(L"Contact",
                           {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Phone", L"(415) 555-0101"}});
    ConnectCrm();
    ui_->SetConnected(true);
    ui_->Report(kAgentNotReady);
    crm_->ClearJournal();
    SetPrefixes(L"9", L"1", L"011");
  }
  void SetPrefixes(const std::wstring& outside, const std::wstring& long_distance, const std::wstring& international) {
    ui_->SetOutsidePrefix(outside);
    ui_->SetLongDistancePrefix(long_distance);
    ui_->SetInternationalPrefix(international);
  }
  std::wstring Rules(const std::wstring& number) {
    CTIStringMap params{{L"DN", number}};
    ui_->ApplyDialingRules(params);
    return params.at(L"DN");
  }
  std::optional<std::wstring> Dialpad(int line, const std::wstring& attribute = L"TYPE") {
    return AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='" + std::to_wstring(line) + L"']/CTIDialpad", attribute);
  }
  std::optional<std::wstring> LineMessage(int line, const std::wstring& attribute = L"ID") {
    return AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='" + std::to_wstring(line) + L"']/CTIStaticText", attribute);
  }
  std::optional<std::wstring> Status() { return AttributeAt(Last(), L"/*/CTIStaticText", L"ID"); }

  std::wstring ada_;
};

TEST_F(DialingTest, DialingRules) {
  struct Case {
    const wchar_t* number;
    const wchar_t* dialled;
  };
  const Case cases[] = {
      {L"555-1234", L"95551234"},                      // local
      {L"(555) 123-4567", L"915551234567"},            // long distance
      {L"1 555 123 4567", L"915551234567"},            // already long distance
      {L"011 44 20 7946 0000", L"9011442079460000"},   // already international
      {L"+44 20 7946 0000", L"9011442079460000"},      // "+" stands for the international prefix
      {L"9 1 555 123 4567", L"915551234567"},          // already complete
      {L"9011 44 20 7946 0000", L"9011442079460000"},  // already complete, international
      {L"915 555 0306", L"919155550306"},              // outside and long-distance digits, but only 10
      {L"91 555 0306", L"9915550306"},                 // not complete either: local (9 digits)
      {L"0306", L"0306"},                              // short: only the non-digits go
      {L"*67", L"67"},
      {L"#31#", L"31"},
      {L"call me", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rules(c.number), c.dialled) << platform::WideToUtf8(c.number);
  }
}

TEST_F(DialingTest, DialingRulesWithMissingPrefixes) {
  SetPrefixes(L"", L"", L"");
  EXPECT_EQ(Rules(L"555-1234"), L"5551234");
  EXPECT_EQ(Rules(L"(555) 123-4567"), L"5551234567");
  EXPECT_EQ(Rules(L"+44 20 7946 0000"), L"442079460000");
  EXPECT_EQ(Rules(L"*67"), L"67");
  // An empty long-distance prefix starts every number: the prefixed rule.
  SetPrefixes(L"9", L"", L"011");
  EXPECT_EQ(Rules(L"5551234567"), L"95551234567");
  EXPECT_EQ(Rules(L"+44 20 7946 0000"), L"9011442079460000");
  // Prefixes of any length.
  SetPrefixes(L"00", L"77", L"8888");
  EXPECT_EQ(Rules(L"77 555 123 4567"), L"00775551234567");
  EXPECT_EQ(Rules(L"555 123 4567"), L"00775551234567");
  // Without "DN" nothing is added.
  CTIStringMap none{{L"LINE_NUMBER", L"1"}};
  ui_->ApplyDialingRules(none);
  EXPECT_EQ(none, (CTIStringMap{{L"LINE_NUMBER", L"1"}}));
}

TEST_F(DialingTest, DialModesOpenAndClose) {
  ui_->SetAllowSingleStepTransfer(true);
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), L"DIAL");
  EXPECT_EQ(Dialpad(1, L"ALLOW_SINGLE_STEP"), L"false");
  // A cancel of another mode leaves it open.
  Send(L"CANCEL_TRANSFER", {{L"LINE_NUMBER", L"1"}});
  EXPECT_TRUE(ui_->GetLine(1)->GetDialpad()->IsVisible());
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), std::nullopt);

  Send(L"TRANSFER", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), L"TRANSFER");
  EXPECT_EQ(Dialpad(1, L"ALLOW_SINGLE_STEP"), L"true");
  Send(L"CONFERENCE", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), L"CONFERENCE");
  EXPECT_EQ(Dialpad(1, L"ALLOW_SINGLE_STEP"), L"false");
  Send(L"CANCEL_CONFERENCE", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), std::nullopt);

  // NEW_LINE toggles too; mode 0 closes any dialpad.
  Send(L"NEW_LINE", {{L"LINE_NUMBER", L"1"}});
  EXPECT_EQ(Dialpad(1), L"NEW_LINE");
  ui_->CancelDialMode(1, 0, true);
  EXPECT_EQ(Dialpad(1), std::nullopt);

  // Opening shows the dialpad instead of the line's message.
  ui_->GetLine(1)->ShowMessage(true, L"ENTER_DIAL_NUMBER", L"");
  ui_->OpenDialMode(1, kDialpadDial, true);
  EXPECT_EQ(LineMessage(1), std::nullopt);

  // No such line: nothing happens, nothing is rendered.
  const size_t documents = Documents();
  ui_->OpenDialMode(7, kDialpadDial, true);
  ui_->CancelDialMode(7, 0, true);
  Send(L"TRANSFER", {});
  EXPECT_EQ(Documents(), documents);
}

TEST_F(DialingTest, ADialWithoutANumber) {
  Send(L"DIAL", {{L"LINE_NUMBER", L"1"}, {L"DN", L""}});
  EXPECT_EQ(LineMessage(1), L"ENTER_DIAL_NUMBER");
  EXPECT_EQ(LineMessage(1, L"ERROR"), L"true");
  // Without a line, the status shows it.
  Send(L"DIAL", {{L"DN", L""}});
  EXPECT_EQ(Status(), L"ENTER_DIAL_NUMBER");
  Send(L"DIAL", {{L"LINE_NUMBER", L"7"}});
  EXPECT_EQ(Status(), L"ENTER_DIAL_NUMBER");
  EXPECT_TRUE(ui_->dials.empty());
  EXPECT_TRUE(ui_->agent_requests.empty());
}

TEST_F(DialingTest, ANumberWithoutDigitsReopensTheDialpad) {
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  Send(L"DIAL", {{L"LINE_NUMBER", L"1"}, {L"DN", L"CALL-ME"}});
  ASSERT_EQ(ui_->dials.size(), 1u);
  EXPECT_EQ(ui_->dials[0].at(L"DN"), L"");  // the adapter sends nothing
  EXPECT_EQ(LineMessage(1), L"ENTER_VALID_NUMBER");
  EXPECT_EQ(LineMessage(1, L"ERROR"), L"true");
  EXPECT_EQ(Dialpad(1), L"DIAL");
  // On no line the status shows it and no dialpad opens.
  Send(L"DIAL", {{L"DN", L"()"}});
  EXPECT_EQ(Status(), L"ENTER_VALID_NUMBER");
}

TEST_F(DialingTest, ADialOfAReadyAgentWaitsForNotReady) {
  ui_->Report(kAgentReady);
  Send(L"DIAL", {{L"LINE_NUMBER", L"1"}, {L"DN", L"555-1234"}});
  EXPECT_TRUE(ui_->dials.empty());
  EXPECT_EQ(ui_->agent_requests, (std::vector<CTIStringMap>{{{L"ID", kAgentNotReady}}}));
  // A second dial before the report adds nothing over the first one's values.
  Send(L"DIAL", {{L"LINE_NUMBER", L"1"}, {L"DN", L"555-9999"}, {L"ID", L"003A"}});
  ui_->Report(kAgentNotReady);
  ASSERT_EQ(ui_->dials.size(), 1u);
  EXPECT_EQ(ui_->dials[0].at(L"DN"), L"95551234");
  EXPECT_EQ(ui_->dials[0].at(L"ID"), L"003A");
  ui_->Report(kAgentNotReady);
  EXPECT_EQ(ui_->dials.size(), 1u);  // dialled once
}

TEST_F(DialingTest, ADialInAnyOtherStateDialsAtOnce) {
  ui_->ShowStatus(true, L"ENTER_DIAL_NUMBER", L"");
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  Send(L"DIAL", {{L"LINE_NUMBER", L"1"}, {L"DN", L"(555) 123-4567"}});
  ASSERT_EQ(ui_->dials.size(), 1u);
  EXPECT_EQ(ui_->dials[0].at(L"DN"), L"915551234567");
  EXPECT_FALSE(ui_->GetLine(1)->GetDialpad()->IsVisible());
  EXPECT_TRUE(ui_->agent_requests.empty());
  // Without a line the status is hidden instead.
  Send(L"DIAL", {{L"DN", L"555-1234"}});
  ui_->UIRefresh();
  EXPECT_EQ(Status(), std::nullopt);
}

TEST_F(DialingTest, AClickToDialFindsItsRecordWhenTheCallIsReported) {
  Send(L"CLICK_TO_DIAL", {{L"DN", L"(415) 555-0101"}, {L"ID", ada_}, {L"ENTITY_NAME", L"Contact"}});
  ASSERT_EQ(ui_->dials.size(), 1u);
  EXPECT_EQ(ui_->dials[0].at(L"DN"), L"914155550101");
  // The server reports the number without the dialled prefixes.
  const CTIStringMap info{{L"DNIS", L"4155550101"}};
  ui_->OnCallDialing(L"c-1", info, true, false, 0);
  ui_->OnCallDialing(L"c-2", info, true, false, 0);                           // the same context again
  ui_->OnCallDialing(L"c-3", {{L"DNIS", L"0914155550101"}}, true, false, 0);  // longer: no match
  const auto& searches = ui_->Datagate().async_searches;
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(searches[0].attached_data, (CTIStringMap{{L"Contact.Id", ada_}}));
  EXPECT_EQ(searches[1].attached_data, (CTIStringMap{{L"Contact.Id", ada_}}));
  EXPECT_TRUE(searches[2].attached_data.empty());

  // The next dial replaces the context.
  Send(L"DIAL", {{L"DN", L"4155550101"}});
  ui_->OnCallDialing(L"c-4", info, true, false, 0);
  EXPECT_TRUE(searches.back().attached_data.empty());
}

TEST_F(DialingTest, AClickToDialRecordSearchedAtOnce) {
  ui_->SetOption3(false);
  Send(L"CLICK_TO_DIAL", {{L"DN", L"(415) 555-0101"}, {L"ID", ada_}, {L"ENTITY_NAME", L"Contact"}});
  const CTIStringMap info{{L"DNIS", L"4155550101"}};
  ui_->OnCallDialing(L"c-1", info, true, false, 0);
  // The record's id finds it, and no number search follows.
  EXPECT_EQ(StatementsWith(L"From CONTACT Where Id="),
            (Names{L"Select Phone,FirstName,LastName,Id From CONTACT Where Id='" + ada_ + L"'"}));
  EXPECT_TRUE(StatementsWith(L"FIND ").empty());
  EXPECT_EQ(AttributesAt(Last(), L"//CTIParty/CTIRelatedObjectSet/CTIRelatedObject", L"ID"), (Names{ada_}));
}

TEST_F(DialingTest, AClickToDialWithoutANumberDoesNothing) {
  const size_t documents = Documents();
  Send(L"CLICK_TO_DIAL", {{L"ID", ada_}, {L"ENTITY_NAME", L"Contact"}});
  EXPECT_EQ(Documents(), documents);
  EXPECT_TRUE(ui_->dials.empty());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::CallClickToDial: Error: empty DN.\n"));
}

TEST_F(DialingTest, TransferAndConferenceCommands) {
  struct Command {
    const wchar_t* id;
    const wchar_t* origin;
    const wchar_t* mode;
  };
  for (const Command& c : {Command{L"INIT_TRANSFER", L"TRANSFERRED_FROM", L"TRANSFER"},
                           Command{L"SS_TRANSFER", L"TRANSFERRED_FROM", L"TRANSFER"},
                           Command{L"INIT_CONFERENCE", L"CONFERENCED_FROM", L"CONFERENCE"},
                           Command{L"SS_CONFERENCE", L"CONFERENCED_FROM", L"CONFERENCE"}}) {
    SCOPED_TRACE(platform::WideToUtf8(c.id));
    CTIStringMap info{{L"ANI", L"1001"}};
    ui_->OnCallRinging(L"c-1", kCallInbound, false, false, info, {}, 1);
    ui_->call_attributes.clear();

    // A number: the dialpad closes, the call records who hands it over, and
    // the number is made dialable for the adapter.
    ui_->OpenDialMode(1, kDialpadTransfer, false);
    CTIStringMap params{{L"LINE_NUMBER", L"1"}, {L"DN", L"555-1234"}};
    ui_->UIHandleMessage(c.id, params);
    EXPECT_EQ(params.at(L"DN"), L"95551234");
    EXPECT_FALSE(ui_->GetLine(1)->GetDialpad()->IsVisible());
    EXPECT_EQ(ui_->call_attributes, (Names{L"c-1 -TRANSFERRED_FROM", L"c-1 -CONFERENCED_FROM",
                                           L"c-1 " + std::wstring(c.origin) + L"=" + user_}));

    // No number: the dial mode opens again with its message.
    Send(c.id, {{L"LINE_NUMBER", L"1"}, {L"DN", L""}});
    EXPECT_EQ(Dialpad(1), c.mode);
    EXPECT_EQ(LineMessage(1), L"ENTER_DIAL_NUMBER");
    Send(c.id, {{L"LINE_NUMBER", L"1"}, {L"DN", L"---"}});
    EXPECT_EQ(Dialpad(1), c.mode);
    EXPECT_EQ(LineMessage(1), L"ENTER_VALID_NUMBER");

    // No line: the status says it, and no call is touched.
    ui_->call_attributes.clear();
    Send(c.id, {{L"DN", L""}});
    EXPECT_EQ(Status(), L"ENTER_DIAL_NUMBER");
    EXPECT_TRUE(ui_->call_attributes.empty());
    ui_->OnCallEnd(L"c-1", true);
  }
}

TEST_F(DialingTest, TheTransferOriginNeedsAKnownKindAndLine) {
  CTIStringMap info{{L"ANI", L"1001"}};
  ui_->OnCallRinging(L"c-1", kCallInbound, false, false, info, {}, 1);
  ui_->SetTransferOrigin(1, 30);
  ui_->SetTransferOrigin(5, 10);
  EXPECT_TRUE(ui_->call_attributes.empty());
  ui_->SetTransferOrigin(1, 20);
  EXPECT_EQ(ui_->call_attributes.back(), L"c-1 CONFERENCED_FROM=" + user_);
}

}  // namespace
}  // namespace cti_test
