// The system bus with its calls counted, for the tests and tools that show how many questions
// a read asks (one per daemon however many links it has): a back end built with
// LiveSystemAccess(bus) asks through it. Nothing of it is in the shipped program.
#pragma once

#include "system/bus/dbus_call.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CCountingBus : public CSystemBus
{
public:
    explicit CCountingBus(std::shared_ptr<CSystemBus> bus) : m_bus(std::move(bus)) {}

    // Calls made through this bus so far, GetManagedObjects counting as one.
    std::uint64_t Calls() const { return m_calls.load(); }

    CResult<CBusValues> Call(const SBusCall& call, Milliseconds limit) override
    {
        ++m_calls;
        return m_bus->Call(call, limit);
    }
    CResult<CDbusObjects> ManagedObjects(const std::string& service, const std::string& path,
                                         const std::vector<std::string>& interfaces) override
    {
        ++m_calls;
        return m_bus->ManagedObjects(service, path, interfaces);
    }

private:
    std::shared_ptr<CSystemBus> m_bus;
    std::atomic<std::uint64_t> m_calls{0};
};
