/*
 * Binds the persisted names of the test classes to their members. Each class pairs its
 * registration macro with a BuildPropertyMap that adds name and member pointer pairs to the map it
 * is given and returns that same map. The names are the keys by which tests refer to the values,
 * so renaming one here also changes what the tests must ask for. A member without an entry stays
 * outside the map.
 */
#include "TestClasses.h"

PS_IMPLEMENT_PERSISTED_CLASS(CTestInner, "CTestInner")
CPSPropertyMap& CTestInner::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CTestInner>("x", &CTestInner::m_lX);
    map.AddProperty<CTestInner>("name", &CTestInner::m_sName);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestAllTypes, "CTestAllTypes")
CPSPropertyMap& CTestAllTypes::BuildPropertyMap(CPSPropertyMap& map)
{
    // One entry for each supported kind of member. A new member type needs a line here as well as
    // a field in the class, or it ends up like m_lNotPersisted.
    map.AddProperty<CTestAllTypes>("bFlag", &CTestAllTypes::m_bFlag);
    map.AddProperty<CTestAllTypes>("iCount", &CTestAllTypes::m_iCount);
    map.AddProperty<CTestAllTypes>("lValue", &CTestAllTypes::m_lValue);
    map.AddProperty<CTestAllTypes>("dwMask", &CTestAllTypes::m_dwMask);
    map.AddProperty<CTestAllTypes>("llBig", &CTestAllTypes::m_llBig);
    map.AddProperty<CTestAllTypes>("dRatio", &CTestAllTypes::m_dRatio);
    map.AddProperty<CTestAllTypes>("guidId", &CTestAllTypes::m_guidId);
    map.AddProperty<CTestAllTypes>("sName", &CTestAllTypes::m_sName);
    map.AddProperty<CTestAllTypes>("wsTitle", &CTestAllTypes::m_wsTitle);
    map.AddProperty<CTestAllTypes>("vlList", &CTestAllTypes::m_vlList);
    map.AddProperty<CTestAllTypes>("vllList", &CTestAllTypes::m_vllList);
    map.AddProperty<CTestAllTypes>("vsNames", &CTestAllTypes::m_vsNames);
    map.AddProperty<CTestAllTypes>("bbData", &CTestAllTypes::m_bbData);
    // Both nested records are of class CTestInner and so have the same inner names, "x" and
    // "name"; only the outer names "Inner" and "_tail" tell them apart.
    map.AddProperty<CTestAllTypes>("Inner", &CTestAllTypes::m_inner);
    map.AddProperty<CTestAllTypes>("_tail", &CTestAllTypes::m_tail);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestEmpty, "CTestEmpty")
CPSPropertyMap& CTestEmpty::BuildPropertyMap(CPSPropertyMap& map)
{
    return map;
}

// The registered name is a string of its own and need not match the C++ class: here it is "CT",
// while the other classes in this file repeat theirs.
PS_IMPLEMENT_PERSISTED_CLASS(CTestShort, "CT")
CPSPropertyMap& CTestShort::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CTestShort>("x", &CTestShort::m_lX);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestLazy, "CTestLazy")
CPSPropertyMap& CTestLazy::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CTestLazy>("x", &CTestLazy::m_lX);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestCloneOnly, "CTestCloneOnly")
CPSPropertyMap& CTestCloneOnly::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CTestCloneOnly>("x", &CTestCloneOnly::m_lX);
    map.AddProperty<CTestCloneOnly>("text", &CTestCloneOnly::m_sText);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestRace, "CTestRace")
CPSPropertyMap& CTestRace::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CTestRace>("a", &CTestRace::m_lA);
    map.AddProperty<CTestRace>("b", &CTestRace::m_lB);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestTwice, "CTestTwice")
CPSPropertyMap& CTestTwice::BuildPropertyMap(CPSPropertyMap& map)
{
    // The order of these two lines matters. The later one takes the entry, so on a new object
    // "value" stands for m_lSecond, which is 2, and m_lFirst with its 1 has no name left. Swapping
    // them would reverse that.
    map.AddProperty<CTestTwice>("value", &CTestTwice::m_lFirst);
    map.AddProperty<CTestTwice>("value", &CTestTwice::m_lSecond);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestHolder, "CTestHolder")
CPSPropertyMap& CTestHolder::BuildPropertyMap(CPSPropertyMap& map)
{
    // This key keeps the member's full name, prefix included, unlike "x" or "lValue" above; keys
    // are free text and are not derived from the member.
    map.AddProperty<CTestHolder>("m_lTag", &CTestHolder::m_lTag);
    map.AddProperty<CTestHolder>("vItems", &CTestHolder::vItems);
    map.AddProperty<CTestHolder>("ocHeld", &CTestHolder::ocHeld);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CTestUnsignedHolder, "CTestUnsignedHolder")
CPSPropertyMap& CTestUnsignedHolder::BuildPropertyMap(CPSPropertyMap& map)
{
    // The member is a property object wrapping an unsigned long, whereas "dwMask" above is bound
    // to a plain unsigned long.
    map.AddProperty<CTestUnsignedHolder>("dwLimit", &CTestUnsignedHolder::dwLimit);
    return map;
}
