// A value or the system error number that explains why there is none. The layer speaks
// this inside; only the calls the program makes turn it into a bare error number.
#pragma once

#include <wintypes.h>

#include <cassert>
#include <optional>
#include <utility>

// A failure on its way out of a function: becomes the CResult of any type, or the bare
// error number of a function that returns one.
struct SFailure
{
    DWORD Error;
    operator DWORD() const { return Error; }
};

template <class T> class CResult
{
public:
    CResult(T value) : m_value(std::move(value)) {}
    CResult(SFailure failure) : m_error(failure.Error) { assert(failure.Error != NO_ERROR); }
    static CResult Failure(DWORD error) { return CResult(SFailure{error}); }

    bool Ok() const { return m_value.has_value(); }
    DWORD Error() const { return m_error; }
    T& Value()
    {
        assert(Ok());
        return *m_value;
    }
    const T& Value() const
    {
        assert(Ok());
        return *m_value;
    }

private:
    std::optional<T> m_value;
    DWORD m_error = NO_ERROR;
};

// The value of a CResult expression, or a return of its failure from the enclosing
// function (which returns a CResult or a DWORD):
//   CNetlink netlink = TRY(CNetlink::Open(access.Kernel()));
// A statement expression, as GCC and Clang both take it.
#define TRY(expression)                                                                            \
    ({                                                                                             \
        auto try_result_ = (expression);                                                           \
        if (!try_result_.Ok())                                                                     \
            return SFailure{try_result_.Error()};                                                  \
        std::move(try_result_.Value());                                                            \
    })
