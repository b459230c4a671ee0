/*
 * A single template carries the error handling for the factories, so a new exception type needs
 * its own catch clause here and a value in CoreError.
 */
#pragma once
// Builds an engine object and turns whatever its construction throws into
// a CoreError, so no exception leaves a factory.
#include <new>
#include <utility>

#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/ZEV_CoreError.h"

namespace ZEV {

// Impl must derive from Interface, because the new pointer is converted to the returned type.
template <typename Interface, typename Impl, typename... Args>
Interface* createGuarded(CoreError* err, Args&&... args)
{
    CoreError code = CoreError::Success;
    Interface* object = nullptr;
    try {
        // If the constructor throws, the assignment never happens and object stays null; the
        // language releases the memory.
        object = new Impl(std::forward<Args>(args)...);
    } catch (BufferSizeException const&) {
        code = CoreError::BadBufferSize;
    } catch (SampleRateException const&) {
        code = CoreError::BadSampleRate;
    } catch (ZeroOrLessException const&) {
        code = CoreError::ZeroOrLess;
    } catch (std::bad_alloc const&) {
        code = CoreError::OutOfMemory;
    } catch (BadAmbisonicsFormatException const&) {
        code = CoreError::BadAmbisonicsFormat;
    } catch (BadSpeakerConfigurationException const&) {
        code = CoreError::BadSpeakerConfiguration;
    } catch (HrtfTableNotGeneratedException const&) {
        code = CoreError::HrtfTableNotGenerated;
    } catch (...) {
        // The catch-all must stay last, after the specific types.
        code = CoreError::UnknownError;
    }
    // err is optional; a caller passing null learns of failure only from the null result.
    if (err)
        *err = code;
    return object;
}

} // namespace ZEV
