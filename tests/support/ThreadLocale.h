#pragma once
// A thread locale whose ANSI code page is not the system's: a user whose formats are Polish on an
// English system. CP_THREAD_ACP then differs from CP_ACP, the code page in which the narrow file
// and registry functions of every module read names.
#include <windows.h>

#include <string>

inline UINT AnsiCodePageOf(LCID locale)
{
    DWORD codePage = 0;
    if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<wchar_t*>(&codePage), sizeof(codePage) / sizeof(wchar_t)) == 0)
        return 0;
    return codePage;
}

// The narrow form of text in a code page ("" when a character is missing there, best fit off).
inline std::string InCodePage(UINT codePage, const std::wstring& text)
{
    if (text.empty())
        return std::string();
    BOOL lost = FALSE;
    const int bytes =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (bytes <= 1 || lost)
        return std::string();
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, &narrow[0], bytes, nullptr, &lost);
    narrow.resize(static_cast<size_t>(bytes - 1));
    return narrow;
}

// A letter that `has` holds and that `other` lacks or writes in other bytes; 0 when none is found.
inline wchar_t LetterOnlyIn(UINT has, UINT other)
{
    const wchar_t ranges[][2] = {{0x00C0, 0x024F}, {0x0400, 0x045F}};
    for (const auto& range : ranges) {
        for (wchar_t letter = range[0]; letter <= range[1]; ++letter) {
            if (!IsCharAlphaW(letter))
                continue;
            const std::wstring text(1, letter);
            const std::string here = InCodePage(has, text);
            if (here.size() == 1 && InCodePage(other, text) != here)
                return letter;
        }
    }
    return 0;
}

// For its lifetime, the calling thread's locale is one whose ANSI code page is not CP_ACP.
class ForeignThreadLocale {
public:
    ForeignThreadLocale() : m_previous(GetThreadLocale())
    {
        const LCID candidates[] = {
            MAKELCID(MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), SORT_DEFAULT),
            MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT),
            MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT),
        };
        for (LCID locale : candidates) {
            const UINT codePage = AnsiCodePageOf(locale);
            if (codePage != 0 && codePage != GetACP() && SetThreadLocale(locale)) {
                m_codePage = codePage;
                break;
            }
        }
    }
    ~ForeignThreadLocale() { SetThreadLocale(m_previous); }
    ForeignThreadLocale(const ForeignThreadLocale&) = delete;
    ForeignThreadLocale& operator=(const ForeignThreadLocale&) = delete;

    // The thread's code page now differs from the system's.
    bool Active() const
    {
        if (m_codePage == 0)
            return false;
        CPINFOEXW info{};
        return GetCPInfoExW(CP_THREAD_ACP, 0, &info) && info.CodePage == m_codePage && info.CodePage != GetACP();
    }
    UINT CodePage() const { return m_codePage; }
    // A letter of the system's code page that the thread's lacks or writes otherwise.
    wchar_t SystemOnlyLetter() const { return LetterOnlyIn(GetACP(), m_codePage); }
    // A letter of the thread's code page that the system's lacks or writes otherwise.
    wchar_t ThreadOnlyLetter() const { return LetterOnlyIn(m_codePage, GetACP()); }

private:
    LCID m_previous;
    UINT m_codePage = 0;
};
