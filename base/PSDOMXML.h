#pragma once
// XML persistence: the writer and reader over one TinyXML document, and the entry points that
// save an object to text and load one from text, an opened file or a file named by a path.
#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include <tinyxml.h>

#include "base/PSDOM.h"

class CTQBFile;

// Elements nested deeper than this are refused on loading: a document can come from a host, and
// parsing and reading it recurse once per level.
constexpr int kPSMaxDocumentDepth = 256;

class CPSDOMXML2T : public CPSDOMWriter, public CPSDOMReader {
public:
    CPSDOMXML2T() = default;
    CPSDOMXML2T(const CPSDOMXML2T&) = delete;
    CPSDOMXML2T& operator=(const CPSDOMXML2T&) = delete;
    virtual ~CPSDOMXML2T() = default;

    // One line of XML: the root element named by the object's class.
    HRESULT SaveObject(std::string& out, const CPSDOM* object);
    // The object named by the root element, read from it; the caller owns *out.
    HRESULT LoadObject(CPSDOM** out, const std::string& text, const char* expectedClass);

    // CPSDOMWriter
    HRESULT BeginElement(const std::string& name, const CPSDOM* object) override;
    HRESULT SetAttribute(const std::string& name, const std::string& value) override;
    HRESULT EndElement() override;
    void ReportValueFailure(const std::string& name, HRESULT hr) override;

    // CPSDOMReader
    HRESULT EnterElement(const std::string& name, CPSDOM* object) override;
    const std::string& GetAttribute(const std::string& name) override;
    HRESULT LeaveElement() override;

private:
    void Reset();
    TiXmlElement* FindChildElement(TiXmlNode* parent, const std::string& name);

    TiXmlDocument m_document;
    TiXmlNode* m_pCurrent = nullptr;
    TiXmlElement* m_pRoot = nullptr;
    bool m_bRootVisited = false;
    HRESULT m_hrValueFailure = S_OK;
    const std::string m_sEmpty;
    // Elements with many children (the items of a large vector) get an index by child name, so
    // that reading them stays linear in their number.
    std::unordered_map<const TiXmlNode*, std::unordered_map<std::string_view, TiXmlElement*>> m_childIndex;
};

// The deepest element nesting of an XML text, counted as TinyXML's parser would recurse; stops
// counting (and returns limit + 1) once limit is exceeded.
int MeasureXmlNesting(const char* text, size_t length, int limit);

// S_OK with the text; E_FAIL when the text comes out empty; the out text is empty on failure.
HRESULT SaveObjectToXmlText(std::string& out, const CPSDOM* object);
HRESULT LoadObjectFromXmlText(CPSDOM** out, const std::string& text, const char* expectedClass);
// As LoadObjectFromXmlText, but an exception gives E_FAIL, and so does any call without object.
HRESULT LoadObjectFromXmlTextSafe(CPSDOM** out, const std::string& text, const char* expectedClass);
// The document read whole from an opened file, from its first "<" to its first zero byte.
HRESULT LoadObjectFromStream(CTQBFile* file, CPSDOM** out);
HRESULT LoadObjectFromXmlFile(const wchar_t* path, CPSDOM** out);
