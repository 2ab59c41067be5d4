#pragma once
// A reader over a parsed document for walks that the loaders do not offer: reading into an
// object that already exists (a second read of the same object).
#include <string>

#include <tinyxml.h>

#include "base/PSDOM.h"

class TestReader : public CPSDOMReader {
public:
    explicit TestReader(const std::string& text) { m_document.Parse(text.c_str()); }
    HRESULT EnterElement(const std::string& name, CPSDOM*) override
    {
        TiXmlElement* next = m_pCurrent ? m_pCurrent->FirstChildElement(name) : m_document.FirstChildElement(name);
        if (!next)
            return S_FALSE;
        m_pCurrent = next;
        return S_OK;
    }
    const std::string& GetAttribute(const std::string& name) override
    {
        const std::string* value = m_pCurrent ? m_pCurrent->Attribute(name) : nullptr;
        return value ? *value : m_sEmpty;
    }
    HRESULT LeaveElement() override
    {
        TiXmlNode* parent = m_pCurrent ? m_pCurrent->Parent() : nullptr;
        m_pCurrent = parent ? parent->ToElement() : nullptr;
        return S_OK;
    }

private:
    TiXmlDocument m_document;
    TiXmlElement* m_pCurrent = nullptr;
    const std::string m_sEmpty;
};
