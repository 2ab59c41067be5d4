#pragma once
// Persisted classes of the tests: one member of every persisted type, a small record, and
// classes that nobody touches before the test that needs them fresh.
#include <string>
#include <vector>

#include "base/PSObjectContainer.h"
#include "base/PSProperties.h"
#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"
#include "base/PSValueString.h"

class CTestInner : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestInner)
public:
    long m_lX = 7;
    std::string m_sName = "ctor";
};

// Every member type the descriptors support, with constructor values that are not the empty ones.
class CTestAllTypes : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestAllTypes)
public:
    bool m_bFlag = true;
    int m_iCount = 11;
    long m_lValue = 12;
    unsigned long m_dwMask = 13;
    __int64 m_llBig = 14;
    double m_dRatio = 1.5;
    GUID m_guidId = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    std::string m_sName = "ctor";
    std::wstring m_wsTitle = L"ctor";
    std::vector<long> m_vlList = {9};
    std::vector<__int64> m_vllList = {10};
    CPSVectorOfStrings m_vsNames;
    CPSByteBuffer m_bbData;
    CTestInner m_inner;
    CTestInner m_tail;
    long m_lNotPersisted = 77;  // not in the map: a copy keeps its constructor value

    CTestAllTypes() { m_vsNames.AddItem("ctor"); }
};

// A class without persisted members.
class CTestEmpty : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestEmpty)
};

// A class with a two-letter name, for documents of exactly ten bytes.
class CTestShort : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestShort)
public:
    long m_lX = 0;
};

// Classes whose maps are first built by the test that names them.
class CTestLazy : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestLazy)
public:
    long m_lX = 0;
};

class CTestCloneOnly : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestCloneOnly)
public:
    long m_lX = 0;
    std::string m_sText;
};

class CTestRace : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestRace)
public:
    long m_lA = 1;
    long m_lB = 2;
};

// A property name registered twice: the second descriptor (of m_lSecond) takes the entry.
class CTestTwice : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestTwice)
public:
    long m_lFirst = 1;
    long m_lSecond = 2;
};

// A record holding a vector and a container, as settings and jobs hold them.
class CTestHolder : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestHolder)
public:
    long m_lTag = 0;
    CPSPropertiesVectorImpl vItems;
    CTQBPSObjectContainer ocHeld;
};

// An object whose class name is whatever the test gives it; its map is empty and nothing
// registers the name unless the test does.
class CTestNamed : public CPSDOM {
public:
    explicit CTestNamed(std::string name) : m_sName(std::move(name)) {}
    std::string GetObjectClassName() const override { return m_sName; }
    CPSPropertyMap& GetPropertyMap() override { return EmptyMap(); }
    const CPSPropertyMap& GetPropertyMap() const override { return EmptyMap(); }
    static CPSPropertyMap& EmptyMap()
    {
        static CPSPropertyMap map;
        return map;
    }

private:
    std::string m_sName;
};

// A record with a CSampleProperty_unsigned long member: as a member its class name is not written.
class CTestUnsignedHolder : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CTestUnsignedHolder)
public:
    CPSTemplProp<unsigned long> dwLimit;
};
