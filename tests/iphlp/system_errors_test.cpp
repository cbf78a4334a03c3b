// How the layer names what went wrong: D-Bus error names, errno values and the TRY helper.
#include "system/bus/dbus_call.h"
#include "system/result.h"
#include "system/system_error.h"
#include "system/text.h"

#include <gtest/gtest.h>

namespace
{

// Each name must match a known one whole and letter for letter. Several names share one error:
// AccessDenied, InteractiveAuthorizationRequired and NetworkManager's PermissionDenied all give
// ERROR_ACCESS_DENIED, and three names give ERROR_NOT_SUPPORTED.
TEST(SystemErrors, DbusErrorNames)
{
    const struct
    {
        const char* Name;
        DWORD Error;
    } cases[] = {
        {"org.freedesktop.DBus.Error.AccessDenied", ERROR_ACCESS_DENIED},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", ERROR_ACCESS_DENIED},
        {"org.freedesktop.NetworkManager.PermissionDenied", ERROR_ACCESS_DENIED},
        {"org.freedesktop.DBus.Error.NoReply", ERROR_TIMEOUT},
        {"org.freedesktop.DBus.Error.Timeout", ERROR_TIMEOUT},
        {"org.freedesktop.DBus.Error.ServiceUnknown", ERROR_NOT_SUPPORTED},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", ERROR_NOT_SUPPORTED},
        {"org.freedesktop.DBus.Error.UnknownMethod", ERROR_NOT_SUPPORTED},
        {"org.freedesktop.DBus.Error.UnknownObject", ERROR_NOT_FOUND},
        {"org.freedesktop.DBus.Error.NoMemory", ERROR_NOT_ENOUGH_MEMORY},
        // Unknown, prefixes and case changes of known ones: a general failure.
        {"org.freedesktop.NetworkManager.Device.NotActive", ERROR_GEN_FAILURE},
        {"org.freedesktop.DBus.Error.Access", ERROR_GEN_FAILURE},
        {"org.freedesktop.dbus.error.accessdenied", ERROR_GEN_FAILURE},
        {"", ERROR_GEN_FAILURE},
    };
    // Every row runs inside one test, so streaming the name into the failure message shows which
    // row broke.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFromDbus(c.Name), c.Error) << c.Name;
}

// Errno 0 gives ERROR_GEN_FAILURE, the same as EIO, so a zero errno is never turned into NO_ERROR.
// ENOBUFS counts as a memory shortage alongside ENOMEM.
TEST(SystemErrors, ErrnoValues)
{
    const struct
    {
        int Errno;
        DWORD Error;
    } cases[] = {
        {EPERM, ERROR_ACCESS_DENIED},      {EACCES, ERROR_ACCESS_DENIED},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {ENOBUFS, ERROR_NOT_ENOUGH_MEMORY},
        {ENOENT, ERROR_FILE_NOT_FOUND},    {ETIMEDOUT, ERROR_TIMEOUT},
        {EIO, ERROR_GEN_FAILURE},          {0, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFromErrno(c.Errno), c.Error) << c.Errno;
}

// Fails on any odd value, negative ones included since their remainder is -1, and halves even
// ones: Half(12) is 6.
CResult<int> Half(int value)
{
    if (value % 2)
        return SFailure{ERROR_INVALID_PARAMETER};
    return value / 2;
}

CResult<int> Quarter(int value)
{
    // TRY gives the value of a successful CResult and otherwise returns its failure from Quarter
    // at once. 12 goes to 6 and then 3; 6 goes to 3 and stops at the second Half; 5 stops at the
    // first.
    const int half = TRY(Half(value));
    return TRY(Half(half));
}

DWORD CheckQuarter(int value)
{
    // TRY also serves a function returning DWORD: the failure comes back as its bare error code
    // and the success value is dropped. So 8 gives NO_ERROR and 7 gives ERROR_INVALID_PARAMETER.
    TRY(Quarter(value));
    return NO_ERROR;
}

TEST(SystemErrors, TryPassesTheFirstFailureOn)
{
    EXPECT_EQ(Quarter(12).Value(), 3);
    EXPECT_EQ(Quarter(6).Error(), ERROR_INVALID_PARAMETER); // the second step fails
    EXPECT_EQ(Quarter(5).Error(), ERROR_INVALID_PARAMETER); // the first step fails
    EXPECT_EQ(CheckQuarter(8), NO_ERROR);
    EXPECT_EQ(CheckQuarter(7), ERROR_INVALID_PARAMETER);
}

// In these cases a stray or cut-short byte, an overlong form, an encoded surrogate and a value
// above U+10FFFF each become U+FFFD, one per byte of the bad sequence, and decoding carries on
// after them.
TEST(Utf16Names, InterfaceNameBytes)
{
    const struct
    {
        std::string_view Bytes;
        std::u16string Wide;
    } cases[] = {
        {"eth0", u"eth0"},
        {"wlp2s0", u"wlp2s0"},
        {"n\xC3\xA4t", u"n\u00E4t"},                       // two-byte
        {"\xE7\xBD\x91\xE5\x8D\xA1", u"\u7F51\u5361"},     // three-byte
        {"a\xF0\x9F\x98\x80", u"a\U0001F600"},             // four-byte: a surrogate pair
        {"x\xFFy", u"x\uFFFDy"},                           // no UTF-8 lead
        {"\xC3", u"\uFFFD"},                               // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate in UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16FromUtf8(c.Bytes), c.Wide) << c.Bytes;
}

} // namespace
