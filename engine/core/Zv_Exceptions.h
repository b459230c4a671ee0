/*
 * Declares the engine's exception family around one base that owns the text, so a handler for
 * ExceptionWithInfo or std::exception can report any of them through what().
 */
#pragma once
#include <exception>
#include <string>

#include "engine/core/Zv_Export.h"

namespace ZEV {

// Engine constructors throw these; the factories turn them into CoreError.
// what() is message + " Line: " + line + " at: " + where.
class ZEV_EXPORT ExceptionWithInfo : public std::exception {
public:
    ExceptionWithInfo(char const* message, int line, char const* where);
    ~ExceptionWithInfo() override;
    char const* what() const noexcept override;

    // Owned copy, so the strings given to the constructor need not outlive the throw.
    std::string info;
};

// Declares constructor and destructor without bodies; a new exception also needs its matching
// definition with a message, or linking fails.
#define ZEV_DECLARE_ENGINE_EXCEPTION(Name)                 \
    class ZEV_EXPORT Name : public ExceptionWithInfo {     \
    public:                                                \
        Name(int line, char const* where);                 \
        ~Name() override;                                  \
    };

ZEV_DECLARE_ENGINE_EXCEPTION(BufferSizeException)
ZEV_DECLARE_ENGINE_EXCEPTION(SampleRateException)
ZEV_DECLARE_ENGINE_EXCEPTION(ZeroOrLessException)
ZEV_DECLARE_ENGINE_EXCEPTION(BadAmbisonicsFormatException)
ZEV_DECLARE_ENGINE_EXCEPTION(BadSpeakerConfigurationException)
ZEV_DECLARE_ENGINE_EXCEPTION(HrtfTableNotGeneratedException)

#undef ZEV_DECLARE_ENGINE_EXCEPTION

} // namespace ZEV
