#pragma once
// The call recorder of a stand-in module: every call a stand-in filter receives on a private
// interface (and the few standard calls a test needs to see, such as a file being loaded) goes
// into one log of the module, as (filter instance, interface, slot, operation, arguments). The
// log outlives the filters: a test reads it after the graph is gone through the module's exports
//     long WINAPI StandInGetCallLog(char* buffer, long capacity)
//     void WINAPI StandInClearCallLog()
// (tests/support/StandInCalls.h is the reader). The text holds one line per call, the fields
// separated by tabs: instance, interface, slot, operation, then one field per argument. When the
// environment names a file in ZUVO_STANDIN_CALL_LOG, every line is also appended to that file
// after the module's file name and a tab, so that a test reads what the stand-ins of a child
// process recorded (StandInCalls::FromFile).
#include <windows.h>
#include <strmif.h>

#include <initializer_list>
#include <string>

namespace standin {

// The text forms of the arguments.
std::string Arg(long value);
std::string Arg(int value);
std::string Arg(unsigned long value);
std::string Arg(unsigned int value);
std::string Arg(long long value);
std::string Arg(double value);
std::string Arg(bool value);
std::string Arg(const wchar_t* text);  // UTF-8; "null" for a null pointer
std::string Arg(const char* text);
std::string Arg(const AM_MEDIA_TYPE* type);  // MediaTypeText
std::string Arg(const void* pointer);  // "null" or "pointer": for out-parameters
// A record passed by address or by value, as lower-case hexadecimal text ("null" for null).
std::string ArgBytes(const void* bytes, size_t count);

// A number for a new filter of the module: 1, 2, ... from the last clearing of the log.
long NewInstanceNumber();

void RecordCall(long instance, const char* interfaceName, int slot, const char* operation,
                std::initializer_list<std::string> arguments);

// Base of the stand-in objects that record: the instance number and a short form of RecordCall.
class CRecorder {
public:
    CRecorder() : m_lInstance(NewInstanceNumber()) {}
    long Instance() const { return m_lInstance; }
    void Record(const char* interfaceName, int slot, const char* operation,
                std::initializer_list<std::string> arguments = {}) const
    {
        RecordCall(m_lInstance, interfaceName, slot, operation, arguments);
    }
    // Records a call of a slot that has no meaning here ("ReservedN") and answers E_NOTIMPL.
    HRESULT RecordReserved(const char* interfaceName, int slot) const
    {
        Record(interfaceName, slot, ("Reserved" + std::to_string(slot)).c_str());
        return E_NOTIMPL;
    }
    // Records a call that sets one value and answers S_OK.
    HRESULT RecordValue(const char* interfaceName, int slot, const char* operation, const std::string& value) const
    {
        Record(interfaceName, slot, operation, {value});
        return S_OK;
    }

private:
    long m_lInstance;
};

}  // namespace standin
