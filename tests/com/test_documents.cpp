// The description documents: their XML form, reading them back member for member, and the
// accessors of the module, filter and pin documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/PSDOMXML.h"
#include "com/MDCDshowFilterXMLDoc.h"
#include "com/MDCXMLDoc.h"

namespace {

// The three ids differ in their first field and in their last byte, so a GUID member that is read
// back from another member's attribute shows up as an inequality.
const GUID kA = {0x0a0a0a0a, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const GUID kB = {0x0b0b0b0b, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const GUID kC = {0x0c0c0c0c, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};

// Saves the source as XML text, loads that text under the source's own class name and returns the
// copy as a T. The checks inside record a failure but don't stop the function, so it can return
// null: when nothing was loaded, or when the loaded object is not a T. Callers therefore assert on
// the result before they use it.
template <class T>
std::unique_ptr<T> Reload(const CPSDOM& source, std::string* text = nullptr)
{
    std::string xml;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(xml, &source));
    if (text)
        *text = xml;
    CPSDOM* loaded = nullptr;
    EXPECT_EQ(S_OK, LoadObjectFromXmlText(&loaded, xml, source.GetObjectClassName().c_str())) << xml;
    // The owner takes the object before the cast, so a loaded object of some other class is still
    // deleted when the cast gives null.
    std::unique_ptr<CPSDOM> owned(loaded);
    T* typed = dynamic_cast<T*>(owned.get());
    // Ownership moves to the typed pointer only after a successful cast. Without the release, two
    // unique_ptr objects would delete the same document.
    if (typed)
        owned.release();
    return std::unique_ptr<T>(typed);
}

// Fills every text and GUID member that ExpectSameObject compares. For the name "First" the two
// ProgIDs become "First.Class" and "First.Class.1". The raw pointer is meant to go straight to
// AddObject; the tests don't delete it themselves.
CMDCComObjectXMLDoc* NewObject(const wchar_t* name, const GUID& clsid, const GUID& objectId)
{
    auto* object = new CMDCComObjectXMLDoc();
    object->m_wsFriendlyName = name;
    object->m_wsVerIndProgID = std::wstring(name) + L".Class";
    object->m_wsProgID = std::wstring(name) + L".Class.1";
    // Quotes, angle brackets and the ampersand are markup in XML, so this text comes back
    // unchanged only if the writer escapes it and the reader undoes that.
    object->m_wsAdditionalInformations = L"a \"quoted\" <text> & more";
    object->m_guidClassID = clsid;
    object->m_guidLibID = kC;
    object->m_guidObjectID = objectId;
    return object;
}

// Uses EXPECT rather than ASSERT, so one run reports all the members that differ, not just the
// first.
void ExpectSameObject(const CMDCComObjectXMLDoc& a, const CMDCComObjectXMLDoc& b)
{
    EXPECT_EQ(a.m_wsFriendlyName, b.m_wsFriendlyName);
    EXPECT_EQ(a.m_wsVerIndProgID, b.m_wsVerIndProgID);
    EXPECT_EQ(a.m_wsProgID, b.m_wsProgID);
    EXPECT_EQ(a.m_wsAdditionalInformations, b.m_wsAdditionalInformations);
    EXPECT_TRUE(IsEqualGUID(a.m_guidClassID, b.m_guidClassID));
    EXPECT_TRUE(IsEqualGUID(a.m_guidLibID, b.m_guidLibID));
    EXPECT_TRUE(IsEqualGUID(a.m_guidObjectID, b.m_guidObjectID));
}

}  // namespace

// Follows one component through three stages: the saved text, the copy read back from it, and then
// a hand-written document that leaves most attributes out.
TEST(ComponentDocument, XmlFormAndRoundTrip)
{
    CMDCComComponentXMLDoc doc;
    // The accented letters here and in the second object's name go through the conversion from
    // wide members to narrow XML text and back.
    doc.m_wsModuleName = L"lecteur-\u00e9t\u00e9.dll";
    doc.m_guidID = kA;
    doc.m_guidModuleID = kB;
    doc.m_guidTypeLibID = kC;
    doc.m_guidInterface = kA;
    ASSERT_EQ(S_OK, doc.AddObject(NewObject(L"First", kA, kB)));
    ASSERT_EQ(S_OK, doc.AddObject(NewObject(L"Second \u00fc", kB, kB)));

    std::string text;
    std::unique_ptr<CMDCComComponentXMLDoc> back = Reload<CMDCComComponentXMLDoc>(doc, &text);
    ASSERT_NE(nullptr, back);
    // Searching backwards from position 0 can match only at the very start, so the result 0 proves
    // that the class name is the root element. Any other place would give npos.
    EXPECT_EQ(0u, text.rfind("<CMDCComComponentXMLDoc ", 0));
    EXPECT_NE(std::string::npos, text.find("<m_vObjects "));
    // Each item element carries its four-digit position before the class name, so two objects of
    // the same class get different element names: v0000 for the first and v0001 for the second.
    EXPECT_NE(std::string::npos, text.find("<v0000CMDCComObjectXMLDoc "));
    EXPECT_NE(std::string::npos, text.find("<v0001CMDCComObjectXMLDoc "));
    // GUIDs are written in braces with uppercase hex digits, so the first field of kB, 0x0b0b0b0b,
    // appears as 0B0B0B0B.
    EXPECT_NE(std::string::npos, text.find("m_guidModuleID=\"{0B0B0B0B-1111-4222-8333-444455556602}\""));
    // The component document does not persist a description vector.
    EXPECT_EQ(std::string::npos, text.find("m_vDescriptions"));

    EXPECT_EQ(doc.m_wsModuleName, back->m_wsModuleName);
    EXPECT_TRUE(IsEqualGUID(kA, back->m_guidID));
    EXPECT_TRUE(IsEqualGUID(kB, back->m_guidModuleID));
    EXPECT_TRUE(IsEqualGUID(kC, back->m_guidTypeLibID));
    EXPECT_TRUE(IsEqualGUID(kA, back->m_guidInterface));
    long count = 0;
    ASSERT_EQ(S_OK, back->GetObjectCount(&count));
    // Has to stop the test on a mismatch, because the loop uses the same index on both documents.
    ASSERT_EQ(2, count);
    for (long i = 0; i < count; ++i) {
        // GetObject returns a more general pointer. The cast also checks that the item was
        // recreated as the class named in its element.
        auto* original = dynamic_cast<CMDCComObjectXMLDoc*>(doc.GetObject(i));
        auto* read = dynamic_cast<CMDCComObjectXMLDoc*>(back->GetObject(i));
        ASSERT_NE(nullptr, original);
        ASSERT_NE(nullptr, read);
        ExpectSameObject(*original, *read);
    }

    // Attributes that are absent read as empty: GUID_NULL and the empty string.
    CPSDOM* loaded = nullptr;
    // No expected class name is passed here, unlike in Reload, so the class to create has to come
    // from the root element itself.
    ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded,
                                          "<CMDCComComponentXMLDoc m_wsModuleName=\"x.dll\">"
                                          "<m_vObjects m_vsItemsName=\"v0000CMDCComObjectXMLDoc;A_Z\">"
                                          "<v0000CMDCComObjectXMLDoc m_wsProgID=\"P.1\"/></m_vObjects>"
                                          "</CMDCComComponentXMLDoc>",
                                          nullptr));
    std::unique_ptr<CPSDOM> sparse(loaded);
    auto* sparseDoc = dynamic_cast<CMDCComComponentXMLDoc*>(sparse.get());
    ASSERT_NE(nullptr, sparseDoc);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, sparseDoc->m_guidModuleID));
    auto* sparseObject = dynamic_cast<CMDCComObjectXMLDoc*>(sparseDoc->GetObject(0));
    ASSERT_NE(nullptr, sparseObject);
    EXPECT_EQ(L"P.1", sparseObject->m_wsProgID);
    EXPECT_EQ(L"", sparseObject->m_wsFriendlyName);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, sparseObject->m_guidClassID));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, sparseObject->m_guidObjectID));
}

// Covers the item lists of two documents: refusals, the shift of positions after a removal, and
// emptying the list.
TEST(ComponentDocument, ObjectAndDescriptionVectors)
{
    CMDCComComponentXMLDoc doc;
    EXPECT_EQ(E_POINTER, doc.AddObject(nullptr));
    EXPECT_EQ(E_POINTER, doc.GetObjectCount(nullptr));
    // The raw pointer is kept so that the same object can be offered twice and compared with what
    // the document returns. It must not be used once the object has been removed from the
    // document.
    CMDCComObjectXMLDoc* first = NewObject(L"First", kA, kA);
    ASSERT_EQ(S_OK, doc.AddObject(first));
    ASSERT_EQ(S_OK, doc.AddObject(NewObject(L"Second", kB, kB)));
    // An item that is already held is refused and stays held (it is not deleted).
    EXPECT_EQ(E_FAIL, doc.AddObject(first));
    EXPECT_EQ(first, doc.GetObject(0));
    // Reads through the old pointer on purpose: had the refused call deleted the object, this
    // member would no longer be valid.
    EXPECT_EQ(L"First", first->m_wsFriendlyName);

    long count = 0;
    ASSERT_EQ(S_OK, doc.GetObjectCount(&count));
    EXPECT_EQ(2, count);
    // With two items the valid positions are 0 and 1, so -1 and 2 lie just outside on either side.
    // Reading there gives null, while removing gives E_INVALIDARG.
    EXPECT_EQ(nullptr, doc.GetObject(-1));
    EXPECT_EQ(nullptr, doc.GetObject(2));
    EXPECT_EQ(E_INVALIDARG, doc.RemoveObject(2));
    EXPECT_EQ(E_INVALIDARG, doc.RemoveObject(-1));
    EXPECT_EQ(S_OK, doc.RemoveObject(0));
    ASSERT_NE(nullptr, dynamic_cast<CMDCComObjectXMLDoc*>(doc.GetObject(0)));
    // Removing position 0 moved the later item down, so "Second" is now found at 0. The
    // static_cast relies on the dynamic_cast asserted just above.
    EXPECT_EQ(L"Second", static_cast<CMDCComObjectXMLDoc*>(doc.GetObject(0))->m_wsFriendlyName);
    EXPECT_EQ(S_OK, doc.RemoveAllObjects());
    ASSERT_EQ(S_OK, doc.GetObjectCount(&count));
    EXPECT_EQ(0, count);

    // Free-text module descriptions, as filter-module documents persist them.
    CMDCDshowFilterXMLDocModule module;
    // The call appends an entry and returns its text for the caller to fill in place; there is no
    // separate setter.
    std::wstring* text = module.AddModuleDescription();
    ASSERT_NE(nullptr, text);
    *text = L"first text";
    ASSERT_NE(nullptr, module.AddModuleDescription());
    *module.GetModuleDescriptionText(1) = L"second text";
    EXPECT_EQ(nullptr, module.GetModuleDescriptionText(2));
    ASSERT_EQ(S_OK, module.GetModuleDescriptionCount(&count));
    EXPECT_EQ(2, count);
    // Checking position 1 of the copy shows that both the texts and their order survive the round
    // trip.
    std::unique_ptr<CMDCDshowFilterXMLDocModule> back = Reload<CMDCDshowFilterXMLDocModule>(module);
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->GetModuleDescriptionText(1));
    EXPECT_EQ(L"second text", *back->GetModuleDescriptionText(1));
    EXPECT_EQ(S_OK, module.RemoveModuleDescription(0));
    EXPECT_EQ(L"second text", *module.GetModuleDescriptionText(0));
    EXPECT_EQ(S_OK, module.RemoveAllModuleDescriptions());
    ASSERT_EQ(S_OK, module.GetModuleDescriptionCount(&count));
    EXPECT_EQ(0, count);
}

// A pin type is a pair of GUIDs, major then minor. The test adds two overlapping pairs, (kA, kB)
// and (kB, kC), and then goes through the same add, read and remove steps for the pins of a
// filter.
TEST(FilterModuleDocument, PinTypesAndPins)
{
    CMDCDshowFilterXMLDocPin pin;
    GUID major{}, minor{};
    // Starts at -1 so that the 0 checked below must have been written by the call.
    long count = -1;
    ASSERT_EQ(S_OK, pin.GetPinTypeCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(E_POINTER, pin.GetPinTypeCount(nullptr));
    EXPECT_EQ(E_POINTER, pin.AddPinType(nullptr, &kB));
    EXPECT_EQ(E_POINTER, pin.AddPinType(&kA, nullptr));
    ASSERT_EQ(S_OK, pin.AddPinType(&kA, &kB));
    ASSERT_EQ(S_OK, pin.AddPinType(&kB, &kC));

    // Position 1 must give kB and kC. Reading position 0 by mistake would give kA as the major
    // type, and swapped halves would give kC.
    EXPECT_EQ(S_OK, pin.GetPinType(1, &major, &minor));
    EXPECT_TRUE(IsEqualGUID(kB, major));
    EXPECT_TRUE(IsEqualGUID(kC, minor));
    // A missing output pointer is answered with E_NOTIMPL here, not with E_POINTER as in the count
    // and add calls. E_INVALIDARG is kept for positions out of range.
    EXPECT_EQ(E_NOTIMPL, pin.GetPinType(0, nullptr, &minor));
    EXPECT_EQ(E_NOTIMPL, pin.GetPinType(0, &major, nullptr));
    EXPECT_EQ(E_INVALIDARG, pin.GetPinType(2, &major, &minor));
    EXPECT_EQ(E_INVALIDARG, pin.GetPinType(-1, &major, &minor));
    // An item of another class in the type vector is no media type.
    ASSERT_EQ(S_OK, pin.m_vPinTypes.AddItem(new CMDCDshowFilterPPageDoc()));
    EXPECT_EQ(E_NOTIMPL, pin.GetPinType(2, &major, &minor));
    EXPECT_EQ(S_OK, pin.RemovePinType(0));
    EXPECT_EQ(S_OK, pin.GetPinType(0, &major, &minor));
    EXPECT_TRUE(IsEqualGUID(kB, major));
    // Two items are left at this point, one type pair and the page document, and both have to go
    // for the count to reach 0.
    EXPECT_EQ(S_OK, pin.RemoveAllPinTypes());
    ASSERT_EQ(S_OK, pin.GetPinTypeCount(&count));
    EXPECT_EQ(0, count);

    CMDCDshowFilterXMLDocFilter filter;
    EXPECT_EQ(E_POINTER, filter.GetPinCount(nullptr));
    // The filter creates the pin and returns a pointer to the one it holds, which is why GetPin(0)
    // must give the same address.
    CMDCDshowFilterXMLDocPin* added = filter.AddPin();
    ASSERT_NE(nullptr, added);
    ASSERT_NE(nullptr, filter.AddPin());
    EXPECT_EQ(added, filter.GetPin(0));
    EXPECT_EQ(nullptr, filter.GetPin(2));
    EXPECT_EQ(nullptr, filter.GetPin(-1));
    EXPECT_EQ(S_OK, filter.RemovePin(0));
    ASSERT_EQ(S_OK, filter.GetPinCount(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, filter.RemoveAllPins());
    ASSERT_EQ(S_OK, filter.GetPinCount(&count));
    EXPECT_EQ(0, count);
}

// Puts a filter and a property page into one module, with a pin and a media type nested inside the
// filter, so the round trip covers several levels and mixed item classes.
TEST(FilterModuleDocument, RoundTrip)
{
    CMDCDshowFilterXMLDocModule module;
    module.m_wsModuleName = L"filters.ax";
    module.m_guidModuleID = kA;
    module.m_guidID = kB;
    module.m_guidInterface = kC;
    auto* filter = new CMDCDshowFilterXMLDocFilter();
    // All 32 bits are set, which no signed 32-bit value can hold as a positive number. The text
    // form "-1" has to turn back into 0xFFFFFFFF on reading.
    filter->m_dwMerit = 0xFFFFFFFF;
    filter->m_wsFriendlyName = L"Filter";
    filter->m_wsAdditionalInformations = L"info";
    filter->m_guidClassID = kA;
    filter->m_guidObjectID = kB;
    filter->m_guidLibID = kC;
    // Only some of the flags are set on the filter and its pin. The others must read back as
    // false, which would reveal flags that were swapped or all set together.
    filter->m_bShowXMLPage = true;
    CMDCDshowFilterXMLDocPin* pin = filter->AddPin();
    ASSERT_NE(nullptr, pin);
    pin->m_wsName = L"In";
    pin->m_bRendered = true;
    pin->m_bCanMany = true;
    ASSERT_EQ(S_OK, pin->AddPinType(&kA, &kC));
    ASSERT_EQ(S_OK, module.AddObject(filter));
    auto* page = new CMDCDshowFilterPPageDoc();
    page->m_wsPropertyPageName = L"Page";
    page->m_guidClassID = kC;
    page->m_guidObjectID = kC;
    ASSERT_EQ(S_OK, module.AddObject(page));
    // The text stays empty; the entry is there so that the vector is written and its count can be
    // checked. A component document writes no such vector.
    ASSERT_NE(nullptr, module.AddModuleDescription());

    std::string text;
    std::unique_ptr<CMDCDshowFilterXMLDocModule> back = Reload<CMDCDshowFilterXMLDocModule>(module, &text);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0u, text.rfind("<CMDCDshowFilterXMLDocModule ", 0));
    // An unsigned 32-bit member is written as the signed decimal of its bits.
    EXPECT_NE(std::string::npos, text.find("m_dwMerit=\"-1\"")) << text;
    EXPECT_NE(std::string::npos, text.find("<m_vDescriptions "));

    EXPECT_EQ(L"filters.ax", back->m_wsModuleName);
    EXPECT_TRUE(IsEqualGUID(kA, back->m_guidModuleID));
    EXPECT_TRUE(IsEqualGUID(kB, back->m_guidID));
    EXPECT_TRUE(IsEqualGUID(kC, back->m_guidInterface));
    // Filters and pages share one list and are told apart only by their class, so position and
    // class are checked together: the filter at 0, the page at 1.
    auto* filterBack = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(back->GetObject(0));
    ASSERT_NE(nullptr, filterBack);
    EXPECT_EQ(0xFFFFFFFFul, filterBack->m_dwMerit);
    EXPECT_EQ(L"Filter", filterBack->m_wsFriendlyName);
    EXPECT_EQ(L"info", filterBack->m_wsAdditionalInformations);
    EXPECT_TRUE(IsEqualGUID(kA, filterBack->m_guidClassID));
    EXPECT_TRUE(IsEqualGUID(kB, filterBack->m_guidObjectID));
    EXPECT_TRUE(IsEqualGUID(kC, filterBack->m_guidLibID));
    EXPECT_TRUE(filterBack->m_bShowXMLPage);
    EXPECT_FALSE(filterBack->m_bShowAboutPage);
    CMDCDshowFilterXMLDocPin* pinBack = filterBack->GetPin(0);
    ASSERT_NE(nullptr, pinBack);
    EXPECT_EQ(L"In", pinBack->m_wsName);
    EXPECT_TRUE(pinBack->m_bRendered);
    EXPECT_TRUE(pinBack->m_bCanMany);
    EXPECT_FALSE(pinBack->m_bOutput);
    EXPECT_FALSE(pinBack->m_bCanZero);
    GUID major{}, minor{};
    ASSERT_EQ(S_OK, pinBack->GetPinType(0, &major, &minor));
    EXPECT_TRUE(IsEqualGUID(kA, major));
    EXPECT_TRUE(IsEqualGUID(kC, minor));
    auto* pageBack = dynamic_cast<CMDCDshowFilterPPageDoc*>(back->GetObject(1));
    ASSERT_NE(nullptr, pageBack);
    EXPECT_EQ(L"Page", pageBack->m_wsPropertyPageName);
    EXPECT_TRUE(IsEqualGUID(kC, pageBack->m_guidClassID));
    long count = 0;
    ASSERT_EQ(S_OK, back->GetModuleDescriptionCount(&count));
    EXPECT_EQ(1, count);
}
