/*
 * Composes the error text once, when an exception is constructed, and defines the concrete
 * exception types, which differ in their fixed message.
 */
#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

// message and where must not be null, as both go into a std::string.
ExceptionWithInfo::ExceptionWithInfo(char const* message, int line, char const* where)
    : info(std::string(message) + " Line: " + std::to_string(line) + " at: " + where)
{
}

ExceptionWithInfo::~ExceptionWithInfo() = default;

// The pointer refers to info and is valid while the exception object lives.
char const* ExceptionWithInfo::what() const noexcept { return info.c_str(); }

#define ZEV_DEFINE_ENGINE_EXCEPTION(Name, message)                                      \
    Name::Name(int line, char const* where) : ExceptionWithInfo(message, line, where) {} \
    Name::~Name() = default;

// BufferSizeException(1, "Fir") reads "Bad buffer size. Line: 1 at: Fir".
ZEV_DEFINE_ENGINE_EXCEPTION(BufferSizeException, "Bad buffer size.")
ZEV_DEFINE_ENGINE_EXCEPTION(SampleRateException, "Bad sample rate.")
ZEV_DEFINE_ENGINE_EXCEPTION(ZeroOrLessException, "Value must be greater than zero.")
ZEV_DEFINE_ENGINE_EXCEPTION(BadAmbisonicsFormatException, "Bad Ambisonics format.")
ZEV_DEFINE_ENGINE_EXCEPTION(BadSpeakerConfigurationException, "Bad speaker configuration.")
ZEV_DEFINE_ENGINE_EXCEPTION(HrtfTableNotGeneratedException, "Hrtf table not generated for this panner type.")

#undef ZEV_DEFINE_ENGINE_EXCEPTION

} // namespace ZEV
