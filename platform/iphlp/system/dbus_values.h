// Values as a D-Bus reply carries them, made plain for the clients: containers as
// QVariantMap and QVariantList, object paths as QDBusObjectPath, never a QDBusArgument.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

// A nested QDBusArgument (a container inside a variant) as plain QVariantMap / QVariantList.
QVariant PlainDbusValue(const QVariant& value);

// A map key as text: an object path's path, any other key's string.
QString DbusKeyText(const QVariant& key);
