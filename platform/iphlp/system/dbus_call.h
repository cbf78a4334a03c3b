// Calls on the system bus for the clients that live there (NetworkManager, systemd-networkd).
// A dialog must never wait long on a daemon that is missing or stuck: every call waits in the
// wait loop (the window keeps painting) with a bound from client_limits.h, and never starts a
// service by activation.
#pragma once

#include <wintypes.h>
#include "system/client_limits.h"
#include "system/result.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtDBus/QDBusMessage>

#include <memory>

// Objects as org.freedesktop.DBus.ObjectManager.GetManagedObjects reports them: path ->
// interface -> property -> value. Values are plain: containers are QVariantMap and
// QVariantList, object paths QDBusObjectPath, never a QDBusArgument.
using CDbusObjects = QMap<QString, QMap<QString, QVariantMap>>;

class CSystemBus
{
public:
    virtual ~CSystemBus() = default;
    // The reply's arguments, or the system error number for the failure. Waits in the wait
    // loop, at most limit (DBUS_READ_LIMIT for a read, AUTHORISATION_LIMIT for an action).
    virtual CResult<QList<QVariant>> Call(const QDBusMessage& call, Milliseconds limit) = 0;
    // GetManagedObjects of a service's object manager, with the properties of these
    // interfaces.
    virtual CResult<CDbusObjects> ManagedObjects(const QString& service, const QString& path,
                                                 const QStringList& interfaces) = 0;
};

// The system bus itself, through a connection of the layer's own; a bus that is not there
// answers every call ERROR_NOT_SUPPORTED.
std::shared_ptr<CSystemBus> LiveSystemBus();

// One property through org.freedesktop.DBus.Properties.Get, a read.
CResult<QVariant> GetProperty(CSystemBus& bus, const QString& service, const QString& path,
                              const QString& interface, const QString& name);

// The system error number for a D-Bus error name.
DWORD ErrorFromDbus(const QString& errorName);
