// The layer's own connection to the system bus, made at first use: the program's Qt knows
// nothing of it. A bus that is not there is asked again at the next call (it may have started
// since); one found silent, at the probe or in Qt's own connect, is not asked again in this
// process. Every wait is bounded by DBUS_CONNECT_LIMIT.
#pragma once

#include <QtDBus/QDBusConnection>

#include <optional>

std::optional<QDBusConnection> SystemBusConnection();
