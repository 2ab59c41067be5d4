// Save and load of large documents against TinyXML alone parsing and printing the same text.
// For each size and each depth: our save + load, TinyXML's parse + print, their ratio (target:
// at most 2x, marked "within target" or "OUTSIDE target"), and for the sizes our time per item
// relative to the smallest size (flat means linear in the items).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "BenchClock.h"
#include "base/PSDOMXML.h"
#include "base/PSObjectContainer.h"
#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"

namespace bench {

// One item: a record of the usual member types.
class CBenchItem : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CBenchItem)
public:
    long m_lIndex = 0;
    std::string m_sName;
    std::wstring m_wsTitle;
    double m_dValue = 0;
    GUID m_guidId = GUID_NULL;
    bool m_bOn = false;
    __int64 m_llTime = 0;
};

PS_IMPLEMENT_PERSISTED_CLASS(CBenchItem, "CBenchItem")
CPSPropertyMap& CBenchItem::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CBenchItem>("m_lIndex", &CBenchItem::m_lIndex);
    map.AddProperty<CBenchItem>("m_sName", &CBenchItem::m_sName);
    map.AddProperty<CBenchItem>("m_wsTitle", &CBenchItem::m_wsTitle);
    map.AddProperty<CBenchItem>("m_dValue", &CBenchItem::m_dValue);
    map.AddProperty<CBenchItem>("m_guidId", &CBenchItem::m_guidId);
    map.AddProperty<CBenchItem>("m_bOn", &CBenchItem::m_bOn);
    map.AddProperty<CBenchItem>("m_llTime", &CBenchItem::m_llTime);
    return map;
}

// A document holding a vector of items, as a job holds its inputs.
class CBenchDocument : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CBenchDocument)
public:
    std::string m_sTitle = "bench";
    CPSPropertiesVectorImpl m_vItems;
};

PS_IMPLEMENT_PERSISTED_CLASS(CBenchDocument, "CBenchDocument")
CPSPropertyMap& CBenchDocument::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CBenchDocument>("m_sTitle", &CBenchDocument::m_sTitle);
    map.AddProperty<CBenchDocument>("m_vItems", &CBenchDocument::m_vItems);
    return map;
}

}  // namespace bench

namespace {

using bench::CBenchDocument;
using bench::CBenchItem;

// Our save + load may take at most twice TinyXML's parse + print of the same text.
constexpr double kRatioTarget = 2.0;

// One run of body, in seconds.
template <class F>
double Time(F&& body)
{
    const double start = BenchNow();
    body();
    return BenchNow() - start;
}

struct Result {
    double save, load, parse, print;
    size_t bytes;
    double Ours() const { return save + load; }
    double Tiny() const { return parse + print; }
};

// The four timings interleaved run by run, so that both sides see the same machine load.
Result Measure(const CPSDOM& document, int runs)
{
    Result r{1e30, 1e30, 1e30, 1e30, 0};
    std::string text;
    SaveObjectToXmlText(text, &document);
    r.bytes = text.size();
    TiXmlDocument parsed;
    parsed.Parse(text.c_str());
    for (int run = 0; run < runs; ++run) {
        r.save = std::min(r.save, Time([&] {
            std::string saved;
            SaveObjectToXmlText(saved, &document);
        }));
        r.load = std::min(r.load, Time([&] {
            CPSDOM* loaded = nullptr;
            LoadObjectFromXmlText(&loaded, text, nullptr);
            delete loaded;
        }));
        r.parse = std::min(r.parse, Time([&] {
            TiXmlDocument tiny;
            tiny.Parse(text.c_str());
        }));
        r.print = std::min(r.print, Time([&] {
            TiXmlPrinter printer;
            printer.SetIndent("");
            printer.SetLineBreak("");
            parsed.Accept(&printer);
        }));
    }
    return r;
}

std::unique_ptr<CBenchDocument> MakeDocument(size_t count)
{
    auto document = std::make_unique<CBenchDocument>();
    for (size_t i = 0; i < count; ++i) {
        auto* item = new CBenchItem;
        item->m_lIndex = static_cast<long>(i);
        item->m_sName = "item " + std::to_string(i);
        item->m_wsTitle = L"Titre \u00e9 " + std::to_wstring(i);
        item->m_dValue = static_cast<double>(i) / 7.0;
        item->m_guidId.Data1 = static_cast<unsigned long>(i);
        item->m_bOn = i % 2 == 0;
        item->m_llTime = static_cast<__int64>(i) * 10000000;
        document->m_vItems.AddItem(item);
    }
    return document;
}

// Containers holding containers, depth levels deep, the innermost holding one item.
std::unique_ptr<CTQBPSObjectContainer> MakeNesting(int depth)
{
    auto inner = std::make_unique<CTQBPSObjectContainer>();
    CBenchItem item;
    inner->SetObject(&item);
    for (int level = 1; level < depth; ++level) {
        auto outer = std::make_unique<CTQBPSObjectContainer>();
        outer->SetObject(inner.get());
        inner = std::move(outer);
    }
    return inner;
}

}  // namespace

int main()
{
    CBenchItem().GetPropertyMap();
    CBenchDocument().GetPropertyMap();

    std::printf("Save + load against TinyXML parse + print of the same text (best of 9 interleaved runs)\n\n");
    std::printf("%8s %9s %9s %9s %9s %9s %7s %10s  %s\n", "items", "text KB", "save ms", "load ms", "parse ms",
                "print ms", "ratio", "per item", "ratio against its target");
    Measure(*MakeDocument(1000), 3);  // warm-up
    double firstPerItem = 0;
    for (size_t count : {1000u, 2500u, 5000u, 10000u}) {
        const auto document = MakeDocument(count);
        const Result r = Measure(*document, 9);
        const double perItem = r.Ours() / static_cast<double>(count);
        if (firstPerItem == 0)
            firstPerItem = perItem;
        std::printf("%8u %9.1f %9.2f %9.2f %9.2f %9.2f %7.2f %9.2fx  %s\n", static_cast<unsigned>(count),
                    static_cast<double>(r.bytes) / 1024.0, r.save * 1e3, r.load * 1e3, r.parse * 1e3, r.print * 1e3,
                    r.Ours() / r.Tiny(), perItem / firstPerItem,
                    BenchVerdict(r.Ours() / r.Tiny(), BenchBound::AtMost, kRatioTarget));
    }

    std::printf("\n%8s %9s %9s %9s %9s %9s %7s  %s\n", "depth", "text KB", "save ms", "load ms", "parse ms",
                "print ms", "ratio", "ratio against its target");
    for (int depth : {50, 100, 200, kPSMaxDocumentDepth - 1}) {
        const auto nesting = MakeNesting(depth);
        const Result r = Measure(*nesting, 9);
        std::printf("%8d %9.1f %9.3f %9.3f %9.3f %9.3f %7.2f  %s\n", depth, static_cast<double>(r.bytes) / 1024.0,
                    r.save * 1e3, r.load * 1e3, r.parse * 1e3, r.print * 1e3, r.Ours() / r.Tiny(),
                    BenchVerdict(r.Ours() / r.Tiny(), BenchBound::AtMost, kRatioTarget));
    }
    std::printf("\nratio: (save + load) / (parse + print), target at most %.2f; per item: time per item against "
                "1000 items\n",
                kRatioTarget);
    return 0;
}
