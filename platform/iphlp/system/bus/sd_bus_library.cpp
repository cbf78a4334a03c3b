// sd-bus, loaded when the bus is first asked rather than when the program starts. On Debian 12
// libsystemd brings six libraries of its own (compression, crypto, capabilities), and loading
// them costs more than the layer's whole read of a small machine; a program that never asks
// the bus (no bus on the machine, or a question that needs none) should not pay for it.
//
// The functions below are the sd-bus functions the layer calls, under their own names, so the
// layer's code reads as sd-bus's documentation does. Each forwards to libsystemd.so.0 once it
// is loaded. Where it cannot be loaded every call fails as a bus that is not there fails, and
// the reason is said once on standard error: the package depends on libsystemd0, so that is a
// broken system, not a state to work around.

#include <systemd/sd-bus.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <type_traits>

// return type, name, parameters, arguments
#define IPHLP_SD_BUS_FUNCTIONS(X)                                                                  \
    X(int, sd_bus_new, (sd_bus * *ret), (ret))                                                     \
    X(int, sd_bus_set_address, (sd_bus * bus, const char* address), (bus, address))                \
    X(int, sd_bus_set_bus_client, (sd_bus * bus, int b), (bus, b))                                 \
    X(int, sd_bus_set_method_call_timeout, (sd_bus * bus, uint64_t usec), (bus, usec))             \
    X(int, sd_bus_start, (sd_bus * bus), (bus))                                                    \
    X(int, sd_bus_is_open, (sd_bus * bus), (bus))                                                  \
    X(int, sd_bus_is_ready, (sd_bus * bus), (bus))                                                 \
    X(int, sd_bus_get_fd, (sd_bus * bus), (bus))                                                   \
    X(int, sd_bus_get_events, (sd_bus * bus), (bus))                                               \
    X(int, sd_bus_process, (sd_bus * bus, sd_bus_message * *r), (bus, r))                          \
    X(sd_bus*, sd_bus_close_unref, (sd_bus * bus), (bus))                                          \
    X(int, sd_bus_call_async,                                                                      \
      (sd_bus * bus, sd_bus_slot * *slot, sd_bus_message * m, sd_bus_message_handler_t callback,   \
       void* userdata, uint64_t usec),                                                             \
      (bus, slot, m, callback, userdata, usec))                                                    \
    X(sd_bus_slot*, sd_bus_slot_unref, (sd_bus_slot * slot), (slot))                               \
    X(int, sd_bus_message_new_method_call,                                                         \
      (sd_bus * bus, sd_bus_message * *m, const char* destination, const char* path,               \
       const char* interface, const char* member),                                                 \
      (bus, m, destination, path, interface, member))                                              \
    X(sd_bus_message*, sd_bus_message_ref, (sd_bus_message * m), (m))                              \
    X(sd_bus_message*, sd_bus_message_unref, (sd_bus_message * m), (m))                            \
    X(int, sd_bus_message_set_auto_start, (sd_bus_message * m, int b), (m, b))                     \
    X(int, sd_bus_message_set_allow_interactive_authorization, (sd_bus_message * m, int b),        \
      (m, b))                                                                                      \
    X(const sd_bus_error*, sd_bus_message_get_error, (sd_bus_message * m), (m))                    \
    X(int, sd_bus_message_append_basic, (sd_bus_message * m, char type, const void* p),            \
      (m, type, p))                                                                                \
    X(int, sd_bus_message_open_container, (sd_bus_message * m, char type, const char* contents),   \
      (m, type, contents))                                                                         \
    X(int, sd_bus_message_close_container, (sd_bus_message * m), (m))                              \
    X(int, sd_bus_message_enter_container, (sd_bus_message * m, char type, const char* contents),  \
      (m, type, contents))                                                                         \
    X(int, sd_bus_message_exit_container, (sd_bus_message * m), (m))                               \
    X(int, sd_bus_message_at_end, (sd_bus_message * m, int complete), (m, complete))               \
    X(int, sd_bus_message_peek_type, (sd_bus_message * m, char* type, const char** contents),      \
      (m, type, contents))                                                                         \
    X(int, sd_bus_message_read_basic, (sd_bus_message * m, char type, void* p), (m, type, p))      \
    X(int, sd_bus_message_skip, (sd_bus_message * m, const char* types), (m, types))

namespace
{

struct SLibrary
{
#define IPHLP_SD_BUS_MEMBER(result, name, parameters, arguments) result(*name) parameters = nullptr;
    IPHLP_SD_BUS_FUNCTIONS(IPHLP_SD_BUS_MEMBER)
#undef IPHLP_SD_BUS_MEMBER
};

// The soname the package depends on; found as the dynamic linker would find it at start.
constexpr const char* LIBRARY = "libsystemd.so.0";

const SLibrary* Load()
{
    // Loaded once, by whichever thread asks first; never unloaded, since connections of other
    // threads may be closed as late as the process's exit.
    static const SLibrary* const loaded = []() -> const SLibrary*
    {
        static SLibrary library;
        void* handle = ::dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            std::fprintf(stderr, "%s; the system bus cannot be asked\n", ::dlerror());
            return nullptr;
        }
        const char* missing = nullptr;
#define IPHLP_SD_BUS_RESOLVE(result, name, parameters, arguments)                                  \
    library.name = reinterpret_cast<result(*) parameters>(::dlsym(handle, #name));                 \
    if (!library.name && !missing)                                                                 \
        missing = #name;
        IPHLP_SD_BUS_FUNCTIONS(IPHLP_SD_BUS_RESOLVE)
#undef IPHLP_SD_BUS_RESOLVE
        if (missing)
        {
            std::fprintf(stderr, "%s has no %s; the system bus cannot be asked\n", LIBRARY,
                         missing);
            return nullptr;
        }
        return &library;
    }();
    return loaded;
}

// What a call answers when the library is not there: an error as sd-bus's own (a negative
// errno), or no object.
template <class Result> Result Unavailable()
{
    if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return -ELIBACC;
}

} // namespace

extern "C"
{
#define IPHLP_SD_BUS_FORWARD(result, name, parameters, arguments)                                  \
    result name parameters                                                                         \
    {                                                                                              \
        const SLibrary* library = Load();                                                          \
        return library ? library->name arguments : Unavailable<result>();                          \
    }
    IPHLP_SD_BUS_FUNCTIONS(IPHLP_SD_BUS_FORWARD)
#undef IPHLP_SD_BUS_FORWARD
}
