// Restores arbitrary bytes as a plug-in's saved state through both of its
// built bundles, as a host opening a damaged project does, and then has the
// VST3 instance process a block: nothing may crash.
//
// The bundles are the Release build's, loaded with dlopen and driven through
// their real entry points: VST3 (GetPluginFactory, the audio component,
// setState with a stream over the bytes) and LV2 (lv2_descriptor,
// instantiate, the state interface's restore, whose retrieve callback hands
// over the bytes: once as they are, once base64-encoded as the wrapper
// stores them). One instance of each is kept across inputs. Helmix and
// Duolume run once a process: their second instance, the LV2 one, is the
// placeholder, which reads its state through the same guard.
//
// Environment (scripts/fuzz.sh sets it):
//   ZEV_FUZZ_VST3        the VST3 bundle's shared object
//   ZEV_FUZZ_LV2         the LV2 bundle's shared object (in its bundle folder)
//   ZEV_FUZZ_SEEDS       a folder to write the instances' own saved states to
#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

// Used for setup errors only: a missing variable, library, symbol or interface ends the process
// before any input is run.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "plugin_state: %s\n", what.c_str());
    std::exit(1);
}

void* symbol(void* library, const char* name)
{
    // dlerror describes the latest failure, so it is read straight after this call with no other
    // dl call between.
    void* found = dlsym(library, name);
    if (found == nullptr)
        fail(std::string("no ") + name + ": " + dlerror());
    return found;
}

void writeSeed(const char* name, const std::string& bytes)
{
    // Does nothing when the variable is unset or the state is empty. The folder must already
    // exist, since ofstream creates none and a failed open goes unreported.
    if (const char* folder = std::getenv("ZEV_FUZZ_SEEDS"); folder != nullptr && !bytes.empty())
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
}

// ---- VST3 -------------------------------------------------------------------

// A host's stream over a byte string; it lives as long as the call using it.
class ByteStream : public IBStream {
public:
    explicit ByteStream(std::string bytes = {}) : bytes(std::move(bytes)) {}
    const std::string& contents() const { return bytes; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        // Hands out the same object for both interfaces without counting, which fits the constant
        // reference counts below.
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The stream is a local of state() or restoreAndProcess(), so a release must not delete it,
    // and the plug-in may not keep it after the call.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override
    {
        // A read near the end is cut short and a negative count reads nothing: with 10 bytes,
        // position 8 and count 4, it copies 2. The result is still success, so the end shows only
        // in the count handed back.
        const auto n = static_cast<size_t>(std::clamp<int64>(count, 0, static_cast<int64>(bytes.size() - position)));
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (done != nullptr)
            *done = static_cast<int32>(n);
        return kResultTrue;
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override
    {
        const auto n = static_cast<size_t>(std::max<int32>(count, 0));
        // Overwrites in place and grows only by what sticks out: 4 bytes written at position 8 of
        // 10 make the string 12 long.
        bytes.resize(std::max(bytes.size(), position + n));
        std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        if (done != nullptr)
            *done = static_cast<int32>(n);
        return kResultTrue;
    }
    tresult PLUGIN_API seek(int64 offset, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(position) : static_cast<int64>(bytes.size());
        // A target outside the string is refused and the position stays where it was; the end
        // itself is allowed, which is where the next write appends.
        if (base + offset < 0 || base + offset > static_cast<int64>(bytes.size()))
            return kInvalidArgument;
        position = static_cast<size_t>(base + offset);
        if (result != nullptr)
            *result = static_cast<int64>(position);
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* result) override
    {
        if (result != nullptr)
            *result = static_cast<int64>(position);
        return kResultTrue;
    }

private:
    std::string bytes;
    // Never greater than bytes.size(): read clamps to it, write grows the string first and seek
    // checks the range. The subtraction in read relies on this.
    size_t position = 0;
};

// Samples in each processed block and in each channel buffer; it must stay within the 512
// announced to the processor at setup.
constexpr int kBlock = 256;

struct Vst3Plugin {
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    // One buffer per channel of every bus, inputs and outputs together. Growing the outer vector
    // moves the inner ones but not their heap storage, so the pointers kept in `channels` stay
    // valid.
    std::vector<std::vector<float>> samples;
    std::vector<std::vector<float*>> channels[2];
    std::vector<Vst::AudioBusBuffers> buses[2];

    // Brings the plug-in up in the order VST3 expects: module entry, factory, initialize,
    // processing setup, bus activation, active, processing. It stays in that last state for the
    // life of the process.
    explicit Vst3Plugin(const char* path)
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of an input, and
        // RTLD_LOCAL keeps this bundle's symbols from being used to resolve those of the LV2
        // bundle loaded later.
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            fail(dlerror());
        if (void* entry = dlsym(library, "ModuleEntry"))
            reinterpret_cast<bool (*)(void*)>(entry)(library);
        auto* factory = reinterpret_cast<IPluginFactory* (*)()>(symbol(library, "GetPluginFactory"))();
        // Stops at the first audio effect class that yields a component. A null factory skips the
        // loop and ends in the failure below.
        for (int32 i = 0; factory != nullptr && i < factory->countClasses() && component == nullptr; ++i) {
            PClassInfo info;
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        if (component == nullptr || component->initialize(nullptr) != kResultOk
            || component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk)
            fail(std::string("no audio component in ") + path);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        processor->setupProcessing(setup);
        for (const auto direction : { Vst::kInput, Vst::kOutput })
            for (int32 bus = 0; bus < component->getBusCount(Vst::kAudio, direction); ++bus) {
                Vst::BusInfo info {};
                component->getBusInfo(Vst::kAudio, direction, bus, info);
                component->activateBus(Vst::kAudio, direction, bus, true);
                auto& pointers = channels[direction].emplace_back();
                // A plug-in with one stereo input and one stereo output gets four buffers of 256
                // floats.
                for (int32 c = 0; c < info.channelCount; ++c)
                    pointers.push_back(samples.emplace_back(kBlock).data());
            }
        // A second pass, because filling a pointer list may move its storage; channelBuffers32
        // must take the address once the list is complete. `channels` must not change after this.
        for (const auto direction : { Vst::kInput, Vst::kOutput })
            for (auto& pointers : channels[direction]) {
                Vst::AudioBusBuffers bus {};
                bus.numChannels = static_cast<int32>(pointers.size());
                bus.channelBuffers32 = pointers.data();
                buses[direction].push_back(bus);
            }
        component->setActive(true);
        processor->setProcessing(true);
    }

    std::string state()
    {
        ByteStream stream;
        component->getState(&stream);
        return stream.contents();
    }

    void restoreAndProcess(const std::string& bytes)
    {
        // Restores into an instance that is already active and processing and still carries what
        // earlier inputs left, so a crash may depend on more than the last input. A refused state
        // is an acceptable outcome.
        ByteStream stream(bytes);
        component->setState(&stream);

        // Refills output buffers as well as inputs, so one block's result can't leak into the
        // next, and gives the plug-in a signal rather than silence.
        for (auto& channel : samples)
            std::fill(channel.begin(), channel.end(), 0.25f);
        // The fields not set below keep the SDK's null defaults: no parameter changes, events or
        // transport context.
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlock;
        data.numInputs = static_cast<int32>(buses[Vst::kInput].size());
        data.numOutputs = static_cast<int32>(buses[Vst::kOutput].size());
        data.inputs = buses[Vst::kInput].data();
        data.outputs = buses[Vst::kOutput].data();
        processor->process(data);
    }
};

// ---- LV2 --------------------------------------------------------------------

std::map<std::string, LV2_URID>& uris()
{
    static std::map<std::string, LV2_URID> map;
    return map;
}

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri)
{
    // Numbers URIs from 1 because LV2 reserves 0 for "no URID". A known URI keeps its number:
    // after three different ones, asking for the first again gives 1, as emplace leaves an
    // existing entry alone.
    return uris().emplace(uri, static_cast<LV2_URID>(uris().size() + 1)).first->second;
}

// Must not be copied or moved: the features and options hold addresses of its own members, and the
// plug-in is handed those addresses.
struct Lv2Plugin {
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    LV2_URID_Map map { nullptr, mapUri };
    int32_t maxBlock = 512;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    // LV2 finds the end of the feature list by its null entry.
    const LV2_Feature* features[4] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    // What the retrieve callback hands over.
    std::string text;

    explicit Lv2Plugin(const char* path)
    {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            fail(dlerror());
        descriptor = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(symbol(library, "lv2_descriptor"))(0);
        // The all-zero second entry ends the list. The first points at maxBlock, which supplies
        // the limit that the bounded block length feature promises.
        options = { { LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof(maxBlock),
                      mapUri(nullptr, LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        // Set only now, since filling the vector decides where its data lies.
        optionsFeature.data = options.data();
        // Keeps everything up to and including the last slash, as LV2 expects of a bundle path:
        // "x/y.lv2/y.so" becomes "x/y.lv2/".
        std::string bundle = path;
        bundle.erase(bundle.rfind('/') + 1);
        if (descriptor != nullptr)
            instance = descriptor->instantiate(descriptor, 48000.0, bundle.c_str(), features);
        if (instance != nullptr && descriptor->extension_data != nullptr)
            state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        if (state == nullptr)
            fail(std::string("no LV2 instance with a state interface from ") + path);
    }

    // The plug-in's own state, decoded from the base64 text it stores.
    std::string savedState()
    {
        std::string stored;
        state->save(
            instance,
            [](LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
                // strnlen drops a terminator if the plug-in counted one in the size. The key is
                // ignored, so if several properties are stored, the last one remains.
                static_cast<std::string*>(handle)->assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
                return LV2_STATE_SUCCESS;
            },
            &stored, 0, features);
        return fromBase64(stored);
    }

    void restore(const std::string& value)
    {
        // Kept in a member because the callback returns a pointer into it, which must stay valid
        // while restore runs.
        text = value;
        state->restore(
            instance,
            [](LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                // The lambda captures nothing so that it converts to a C function pointer; the
                // object comes in through the handle. Every key gets the same text.
                auto* self = static_cast<Lv2Plugin*>(handle);
                *size = self->text.size();
                *type = mapUri(nullptr, LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return self->text.c_str();
            },
            this, 0, features);
    }

    // A character's position is its six-bit value: '.' is 0, 'A' is 1 and '+' is 63.
    static constexpr const char* kAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // JUCE's base64 (MemoryBlock::toBase64Encoding): the byte count, '.', then
    // six bits a character, least significant first.
    static std::string toBase64(const std::string& bytes)
    {
        std::string text = std::to_string(bytes.size()) + ".";
        const size_t bits = bytes.size() * 8;
        for (size_t bit = 0; bit < bits; bit += 6) {
            unsigned value = 0;
            // The last group may be short, and its missing bits stay 0. The single byte 0x41 gives
            // the low six bits 000001 and then 01, both 1, so the text is "1.AA".
            for (size_t i = 0; i < 6 && bit + i < bits; ++i)
                value |= ((static_cast<unsigned char>(bytes[(bit + i) / 8]) >> ((bit + i) % 8)) & 1u) << i;
            text += kAlphabet[value];
        }
        return text;
    }

    static std::string fromBase64(const std::string& text)
    {
        const auto dot = text.find('.');
        if (dot == std::string::npos)
            return {};
        // Zero-filled to the stated size, because the loop below only sets bits; text that ends
        // early leaves the remaining bytes 0.
        std::string bytes(std::strtoul(text.c_str(), nullptr, 10), '\0');
        size_t bit = 0;
        for (size_t i = dot + 1; i < text.size(); ++i) {
            const char* found = std::strchr(kAlphabet, text[i]);
            // strchr also matches the terminator, hence the second test. A character outside the
            // alphabet counts as 0 but still takes up six bits.
            const unsigned value = found != nullptr && *found != '\0' ? static_cast<unsigned>(found - kAlphabet) : 0u;
            // Padding bits past the stated size are dropped: "1.AA" carries 12 bits, of which 8
            // are used.
            for (size_t b = 0; b < 6 && bit < bytes.size() * 8; ++b, ++bit)
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | (((value >> b) & 1u) << (bit % 8)));
        }
        return bytes;
    }
};

Vst3Plugin* vst3 = nullptr;
Lv2Plugin* lv2 = nullptr;

const char* required(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        fail(std::string(name) + " is not set");
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The VST3 instance must come first: for a plug-in that runs once a process, the first
    // instance is the real one, and it is the one that processes audio.
    vst3 = new Vst3Plugin(required("ZEV_FUZZ_VST3"));
    lv2 = new Lv2Plugin(required("ZEV_FUZZ_LV2"));
    // Taken before any input runs, so the seeds hold the untouched initial states. The LV2 one is
    // written decoded, since each input is raw bytes that get encoded again before the second
    // restore.
    writeSeed("vst3_state", vst3->state());
    writeSeed("lv2_state", lv2->savedState());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vst3->restoreAndProcess(bytes);
    lv2->restore(bytes);
    // Well-formed text around the same bytes the VST3 side received, so they get through the text
    // decoding instead of being stopped by it.
    lv2->restore(Lv2Plugin::toBase64(bytes));
    return 0;
}
