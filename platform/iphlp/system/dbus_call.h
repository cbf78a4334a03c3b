// Calls on the system bus for the clients that live there (NetworkManager, systemd-networkd).
// A dialog must never wait long on a daemon that is missing or stuck: every call has a short
// timeout and never starts a service by activation.
#pragma once

#include <wintypes.h>
#include "system/result.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtDBus/QDBusMessage>

#include <cstdint>

// Objects as org.freedesktop.DBus.ObjectManager.GetManagedObjects reports them: path ->
// interface -> property -> value. Values are plain: containers are QVariantMap and
// QVariantList, object paths QDBusObjectPath, never a QDBusArgument.
using CDbusObjects = QMap<QString, QMap<QString, QVariantMap>>;

constexpr int DBUS_READ_TIMEOUT_MS = 1000;
// Changing a link waits on polkit, which may ask the user for a password.
constexpr int DBUS_ACTION_TIMEOUT_MS = 120000;

// The reply's arguments, or the system error number for the failure.
CResult<QList<QVariant>> CallSystemBus(const QDBusMessage& call, int timeoutMs);

// GetManagedObjects of a service's object manager, with the properties of these interfaces.
CResult<CDbusObjects> ManagedObjects(const QString& service, const QString& path,
                                     const QStringList& interfaces);

// One property through org.freedesktop.DBus.Properties.Get.
CResult<QVariant> GetProperty(const QString& service, const QString& path, const QString& interface,
                              const QString& name);

// Whether a name has an owner on the bus; false also when there is no bus.
bool HasOwner(const QString& name);

// A nested QDBusArgument (a container inside a variant) as plain QVariantMap / QVariantList.
QVariant PlainDbusValue(const QVariant& value);

// The system error number for a D-Bus error name.
DWORD ErrorFromDbus(const QString& errorName);

// Round trips the layer made to the system bus since the process started: the benchmarks
// count them to show that a read costs the same few calls however many links there are.
std::uint64_t DbusRoundTrips();
