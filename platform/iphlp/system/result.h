// A value or the system error number that explains why there is none. The layer speaks
// this inside; only the calls the program makes turn it into a bare error number.
#pragma once

#include <wintypes.h>

#include <cassert>
#include <optional>
#include <utility>

template <class T> class CResult
{
public:
    CResult(T value) : m_value(std::move(value)) {}
    static CResult Failure(DWORD error)
    {
        assert(error != NO_ERROR);
        CResult result;
        result.m_error = error;
        return result;
    }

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
    CResult() = default;
    std::optional<T> m_value;
    DWORD m_error = NO_ERROR;
};
