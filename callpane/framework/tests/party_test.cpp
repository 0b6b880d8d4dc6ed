/*
 * Checks how a party gathers caller details and search results, and how sets of related records
 * are merged. A party looks up field labels in the user interface it was given, so labels must be
 * set before the fields that use them. Related objects belong to a set, and sets are handed to a
 * party by moving them in. Records are matched by a key cut from their id, which decides what a
 * merge moves and what it leaves behind. Many results are checked through the rendered XML, where
 * order and absent attributes count too.
 */
#include "callpane/framework/party.h"

#include <gtest/gtest.h>

#include "callpane/framework/related_objects.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"

namespace {

using cti_test::Render;

// Gives each record the label "n" plus its id. The set labels are the same for every type, which
// is why an ACCOUNT set renders with the label "Contact" further down.
std::unique_ptr<CCTIRelatedObjectSet> SetOf(const std::wstring& type, std::initializer_list<const wchar_t*> ids) {
  auto set = std::make_unique<CCTIRelatedObjectSet>(type, L"Contact", L"Contacts");
  for (const wchar_t* id : ids) set->AddRelatedObject(std::make_unique<CCTIRelatedObject>(id, std::wstring(L"n") + id));
  return set;
}

// Reads the ids in list order, so a test can check where a merge has put each record.
std::vector<std::wstring> IdsOf(CCTIRelatedObjectSet& set) {
  std::vector<std::wstring> ids;
  for (const auto& object : set.GetRelatedObjects()) ids.push_back(object->GetId());
  return ids;
}

using Ids = std::vector<std::wstring>;

class PartyTest : public ::testing::Test {
 protected:
  cti_test::RecordingCallback callback_;
  // Declared after callback_ because it is given that member's address. Parties made in a test
  // point to ui_ and are destroyed before the fixture.
  CCTIUserInterface ui_{&callback_, 1};
};

TEST_F(PartyTest, NewPartyHasItsNumberAsInfoField) {
  CCTIParty party(&ui_, L"5551234", kPartyNone);
  // The party creates an ANI field by itself. The interface has no label for it, and here the
  // empty label is written out as LABEL="".
  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"ANI\" LABEL=\"\" VALUE=\"5551234\"/></CTIParty>");
  party.SetVisible(false);
  EXPECT_EQ(Render(party), L"");
}

TEST_F(PartyTest, Types) {
  CCTIParty party(&ui_, L"1", kPartyTransferredFrom);
  struct Case {
    int type;
    const wchar_t* text;  // null: no TYPE
  };
  // One party goes through all the cases in turn, so a 0 after a 2 also proves that an earlier
  // TYPE is removed. The value 9 renders like 4 and -3 like 0, while GetType still returns the
  // number as it was set.
  const Case cases[] = {{2, L"TRANSFERRED_FROM"}, {0, nullptr},           {1, L"ORIGINAL_CALLER"},
                        {3, L"CONFERENCED_FROM"}, {4, L"CONFERENCED_PARTY"}, {9, L"CONFERENCED_PARTY"},
                        {0, nullptr},              {-3, nullptr}};
  for (const Case& c : cases) {
    party.SetType(c.type);
    EXPECT_EQ(party.GetType(), c.type);
    const CTIStringMap attributes = cti_test::AttributesOf(party);
    if (c.text == nullptr) {
      EXPECT_EQ(attributes.count(L"TYPE"), 0u) << c.type;
    } else {
      EXPECT_EQ(attributes.at(L"TYPE"), c.text) << c.type;
    }
  }
  party.SetAni(L"2");
  EXPECT_EQ(party.GetAni(), L"2");
  EXPECT_EQ(cti_test::AttributesOf(party).at(L"ANI"), L"2");
}

TEST_F(PartyTest, AddingAnInfoFieldOfAKnownIdChangesItsValue) {
  CCTIParty party(&ui_, L"5551234", kPartyNone);
  ui_.SetInfoFieldLabel(L"DNIS", L"Dialled");
  // The rendered label is "Dialled", which ui_ holds for this id; the text "ignored" does not
  // appear.
  party.AddInfoField(std::make_unique<CCTIInfoField>(L"DNIS", L"ignored"));
  auto again = std::make_unique<CCTIInfoField>(L"ANI", L"");
  again->SetValue(L"999");
  // ANI is already present, so the party keeps its existing field in first place and takes over
  // only the value 999. The party's own ANI attribute stays 5551234.
  party.AddInfoField(std::move(again));
  EXPECT_TRUE(party.SetInfoFieldValue(L"DNIS", L"800"));
  // An unknown id is refused, not added: no CASE field is rendered below.
  EXPECT_FALSE(party.SetInfoFieldValue(L"CASE", L"x"));
  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"ANI\" LABEL=\"\" VALUE=\"999\"/>"
            L"<CTIInfoField ID=\"DNIS\" LABEL=\"Dialled\" VALUE=\"800\"/></CTIParty>");
}

TEST_F(PartyTest, InfoFieldsInLayoutOrderThenLabelledExtras) {
  CCTIParty party(&ui_, L"5551234", kPartyNone);
  const CTIStringMap fields{{L"ANI", L"5551234"}, {L"DNIS", L"800"}, {L"CASE", L"00001"}};
  const CTIStringList layout{L"DNIS", L"ANI", L"ACCOUNT"};
  // Replaces the ANI field made at construction. ACCOUNT is in the layout but has no value, and
  // CASE has a value but neither a layout place nor a label, so both are left out.
  party.SetInfoFields(fields, layout);
  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"DNIS\" VALUE=\"800\"/>"
            L"<CTIInfoField ID=\"ANI\" VALUE=\"5551234\"/></CTIParty>");

  ui_.SetInfoFieldLabel(L"CASE", L"Case");
  ui_.SetInfoFieldLabel(L"DNIS", L"Dialled");
  // CASE now has a label and follows the layout fields. DNIS has one too but already stands in the
  // layout, so it is not repeated, and fields placed by the layout carry no LABEL.
  party.SetInfoFields(fields, layout);
  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"DNIS\" VALUE=\"800\"/>"
            L"<CTIInfoField ID=\"ANI\" VALUE=\"5551234\"/>"
            L"<CTIInfoField ID=\"CASE\" LABEL=\"Case\" VALUE=\"00001\"/></CTIParty>");

  // DNIS has dropped out of the layout and becomes a labelled extra. Extras come in id order, so
  // CASE precedes DNIS.
  party.SetInfoFields(fields, {L"ANI", L"ANI"});  // an id appears once
  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"ANI\" VALUE=\"5551234\"/>"
            L"<CTIInfoField ID=\"CASE\" LABEL=\"Case\" VALUE=\"00001\"/>"
            L"<CTIInfoField ID=\"DNIS\" LABEL=\"Dialled\" VALUE=\"800\"/></CTIParty>");
  party.ClearInfoFields();
  EXPECT_EQ(Render(party), L"<CTIParty ANI=\"5551234\"/>");
}

TEST_F(PartyTest, InfoFieldLabels) {
  EXPECT_EQ(ui_.GetInfoFieldLabel(L"X"), L"");
  ui_.SetInfoFieldLabel(L"X", L"One");
  ui_.SetInfoFieldLabel(L"X", L"Two");
  EXPECT_EQ(ui_.GetInfoFieldLabel(L"X"), L"Two");
  // Ids are case-sensitive, so "x" does not find the label of "X".
  EXPECT_EQ(ui_.GetInfoFieldLabel(L"x"), L"");
}

TEST_F(PartyTest, SecondSearchResultOfATypeKeepsTheUnion) {
  CCTIParty party(&ui_, L"5551234", kPartyNone);
  CTIRelatedObjectSetList first;
  first.push_back(SetOf(L"CONTACT", {L"003A", L"003B"}));
  first.push_back(SetOf(L"ACCOUNT", {L"001X"}));
  party.AddRelatedObjectSets(std::move(first));
  CTIRelatedObjectSetList second;
  second.push_back(SetOf(L"CONTACT", {L"003B", L"003C"}));
  // The older CONTACT set holds 003A and 003B, the incoming one 003B and 003C. The incoming
  // records come first and the older set adds only 003A, which gives 003B, 003C, 003A.
  party.AddRelatedObjectSets(std::move(second));

  const CTIRelatedObjectSetList& sets = party.GetRelatedObjectSets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]->GetObjectType(), L"ACCOUNT");  // the merged set moved behind
  EXPECT_EQ(sets[1]->GetObjectType(), L"CONTACT");
  EXPECT_EQ(IdsOf(*sets[1]), (Ids{L"003B", L"003C", L"003A"}));
  EXPECT_EQ(party.FindRelatedObjectSet(L"CONTACT"), sets[1].get());
  EXPECT_EQ(party.FindRelatedObjectSet(L"contact"), nullptr);

  EXPECT_EQ(Render(party),
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"ANI\" LABEL=\"\" VALUE=\"5551234\"/>"
            L"<CTIRelatedObjectSet ID=\"ACCOUNT\" LABEL=\"Contact\"><CTIRelatedObject ID=\"001X\" LABEL=\"n001X\"/>"
            L"</CTIRelatedObjectSet>"
            L"<CTIRelatedObjectSet ID=\"CONTACT\" LABEL=\"Contacts\"><CTIRelatedObject ID=\"003B\" LABEL=\"n003B\"/>"
            L"<CTIRelatedObject ID=\"003C\" LABEL=\"n003C\"/><CTIRelatedObject ID=\"003A\" LABEL=\"n003A\"/>"
            L"</CTIRelatedObjectSet></CTIParty>");
  party.ClearRelatedObjectSets();
  // Clearing empties the set list, and pointers obtained earlier from FindRelatedObjectSet must
  // not be used after it.
  EXPECT_TRUE(party.GetRelatedObjectSets().empty());
}

TEST(RelatedObjects, LabelBySizeAndFields) {
  CCTIRelatedObjectSet set(L"CONTACT", L"Contact", L"Contacts");
  // An empty set uses the singular label, as does a set of one; two records switch it to the
  // plural.
  EXPECT_EQ(Render(set), L"<CTIRelatedObjectSet ID=\"CONTACT\" LABEL=\"Contact\"/>");
  EXPECT_EQ(set.GetFirstRelatedObject(), nullptr);
  auto object = std::make_unique<CCTIRelatedObject>(L"003000000000001AAA", L"Ann Lee");
  auto phone = std::make_unique<CCTIField>(L"Phone", L"Phone", L"555");
  auto vip = std::make_unique<CCTIField>(L"VIP__c", L"", L"true");
  vip->SetCheckbox(true);
  object->AddField(std::move(phone));
  object->AddField(std::move(vip));
  // A null field is ignored and leaves no trace in the rendering.
  object->AddField(nullptr);
  // A repeated field id is kept and rendered as a second field, but lookup by id returns the first
  // value, 555.
  object->AddField(std::make_unique<CCTIField>(L"Phone", L"Other", L"666"));
  EXPECT_EQ(object->GetFieldValue(L"Phone"), L"555");
  EXPECT_EQ(object->GetFieldValue(L"Fax"), L"");
  // Taken before the move, since ownership passes to the set while the object stays at the same
  // address.
  CCTIRelatedObject* first = object.get();
  set.AddRelatedObject(std::move(object));
  EXPECT_EQ(set.GetFirstRelatedObject(), first);
  EXPECT_EQ(Render(set),
            L"<CTIRelatedObjectSet ID=\"CONTACT\" LABEL=\"Contact\">"
            L"<CTIRelatedObject ID=\"003000000000001AAA\" LABEL=\"Ann Lee\">"
            L"<CTIField ID=\"Phone\" LABEL=\"Phone\" VALUE=\"555\"/>"
            L"<CTIField CHECKBOX=\"true\" ID=\"VIP__c\" VALUE=\"true\"/>"
            L"<CTIField ID=\"Phone\" LABEL=\"Other\" VALUE=\"666\"/>"
            L"</CTIRelatedObject></CTIRelatedObjectSet>");
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003000000000002", L"Bo"));
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_NE(Render(set).find(L"LABEL=\"Contacts\""), std::wstring::npos);
}

// A long and a short form of an id match when their first fifteen characters agree.
// 003000000000002XYZ is therefore found by its bare fifteen characters and also with the ending
// ABC. An id shorter than fifteen characters is compared as it is and is not treated as a prefix.
TEST(RelatedObjects, IdsCompareByTheirFirstFifteenCharacters) {
  CCTIRelatedObjectSet set(L"CONTACT", L"Contact", L"Contacts");
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003000000000001", L""));
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003000000000002XYZ", L""));
  EXPECT_TRUE(set.Includes(L"003000000000001AAA"));
  EXPECT_TRUE(set.Includes(L"003000000000002"));
  EXPECT_TRUE(set.Includes(L"003000000000002ABC"));
  EXPECT_FALSE(set.Includes(L"003000000000003"));
  EXPECT_FALSE(set.Includes(L"00300000000000"));  // fourteen characters
  EXPECT_FALSE(set.Includes(L"003a00000000001"));
}

TEST(RelatedObjects, IdsDifferingInCaseAreDifferent) {
  CCTIRelatedObjectSet set(L"CONTACT", L"Contact", L"Contacts");
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003AbC000000001", L""));
  EXPECT_TRUE(set.Includes(L"003AbC000000001"));
  // Folding case would make these two ids one record, and a merge would then hold back one of them
  // as a duplicate.
  EXPECT_FALSE(set.Includes(L"003ABC000000001"));
}

TEST(RelatedObjects, MergeMovesOnlyNewRecordsOfTheSameType) {
  auto contacts = SetOf(L"CONTACT", {L"003000000000001", L"003000000000002"});
  auto accounts = SetOf(L"ACCOUNT", {L"001000000000001"});
  // Sets of different types are left untouched on both sides.
  contacts->Merge(accounts.get());
  EXPECT_EQ(contacts->GetCount(), 2);
  EXPECT_EQ(accounts->GetCount(), 1);

  auto donor = SetOf(L"CONTACT", {L"003000000000002AAA", L"003000000000003", L"003000000000004"});
  // The key of 003000000000002AAA is already in contacts, so that record stays with the donor. The
  // other two change owner and are appended in the donor's order.
  contacts->Merge(donor.get());
  EXPECT_EQ(IdsOf(*contacts), (Ids{L"003000000000001", L"003000000000002", L"003000000000003", L"003000000000004"}));
  EXPECT_EQ(IdsOf(*donor), (Ids{L"003000000000002AAA"}));
  // The moved records left the donor's index as well.
  EXPECT_TRUE(donor->Includes(L"003000000000002"));
  EXPECT_FALSE(donor->Includes(L"003000000000003"));
  EXPECT_FALSE(donor->Includes(L"003000000000004"));
  donor.reset();  // the moved records live on in `contacts`
  EXPECT_EQ(contacts->GetRelatedObjects()[3]->GetId(), L"003000000000004");
}

TEST(RelatedObjects, DuplicateKeyStaysInTheListAndTheIndexNamesTheNewer) {
  CCTIRelatedObjectSet set(L"CONTACT", L"Contact", L"Contacts");
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003000000000001", L"old"));
  set.AddRelatedObject(std::make_unique<CCTIRelatedObject>(L"003000000000001XYZ", L"new"));
  EXPECT_EQ(set.GetCount(), 2);
  CCTIRelatedObjectSet target(L"CONTACT", L"Contact", L"Contacts");
  // Merging walks the list, so "old" moves first. "new" then finds its key taken in the target and
  // stays behind. The index entry of the source names "new", so it must survive the departure of
  // "old", or the last Includes would fail.
  target.Merge(&set);
  EXPECT_EQ(target.GetCount(), 1);
  EXPECT_EQ(target.GetFirstRelatedObject()->GetLabel(), L"old");
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_TRUE(set.Includes(L"003000000000001"));
}

}  // namespace
