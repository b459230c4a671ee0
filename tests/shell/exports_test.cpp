// What libCorehall.so shows the plug-ins, and that it stays loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

// Opens the shared library at run time and looks names up with dlsym, checking what it really
// exports. Each Library object holds one dlopen reference for its scope. The first test looks for
// names that must and must not be found; the second lets its reference go and asks whether the
// library is still in the process.
class Library {
public:
    Library()
        : handle(dlopen(ZEV_COREHALL_SO, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    void* symbol(char const* name) const { return dlsym(handle, name); }
    void* handle;
};

TEST(ShellExports, VersionsShellAndClientAreExported)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (char const* name :
        { "SpatialiserVersion", "ControlVersion", "ConverterVersion", "MixLoudnessVersion", "StereoLoudnessVersion" }) {
        SCOPED_TRACE(name);
        // The exported symbol is a pointer variable, so dlsym yields the address of that pointer
        // and the text lies one dereference further.
        auto const text = static_cast<char const* const*>(lib.symbol(name));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(*text, "3.3.3");
    }
    // Mangled names carry the parameter types, as in the "if" of setRMS for int, float, so a
    // changed signature fails here too.
    for (char const* name : {
             "_ZN3ZEV11PluginShell3getEv", // ZEV::PluginShell::get()
             "_ZN3ZEV11PluginShell10s_instanceE", // ZEV::PluginShell::s_instance
             "_ZN3ZEV11PluginShell10initialiseEfi",
             "_ZN3ZEV17PluginShellClientC1EPNS_11PluginShellESt8functionIFvONS0_4DataEEE",
             "_ZN3ZEV17PluginShellClient6setRMSEif",
             "_ZN3ZEV17PluginShellClient14setListenToOscEPKct",
         }) {
        SCOPED_TRACE(name);
        EXPECT_NE(lib.symbol(name), nullptr);
    }
    // Internals stay hidden.
    for (char const* name : {
             "_ZN3ZEV14rollPitchYawOfENS_6ZvQuatE",
             "_ZN3ZEV6quatOfENS_12RollPitchYawE",
             "_ZN3ZEV21processOscOrientationERKN3osc15ReceivedMessageERNS_20OscOrientationTargetE",
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lib.symbol(name), nullptr);
    }
}

// Plug-ins loaded and unloaded by the host must keep meeting the same shell.
TEST(ShellExports, LibraryIsNeverUnloaded)
{
    void* instance = nullptr;
    {
        Library lib;
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        instance = lib.symbol("_ZN3ZEV11PluginShell10s_instanceE");
        ASSERT_NE(instance, nullptr);
    }
    // RTLD_NOLOAD never loads a fresh copy, so a handle here proves the library stayed.
    void* again = dlopen(ZEV_COREHALL_SO, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(again, nullptr) << "the library went away with its last dlclose";
    EXPECT_EQ(dlsym(again, "_ZN3ZEV11PluginShell10s_instanceE"), instance);
    dlclose(again);
}

} // namespace
