// GetManagedObjects' reply walked into the objects of the wanted interfaces.
#pragma once

#include "system/dbus_call.h"

// The reply's one argument, an a{oa{sa{sv}}}; ERROR_GEN_FAILURE for any other shape.
CResult<CDbusObjects> WalkManagedObjects(const QList<QVariant>& reply,
                                         const QStringList& interfaces);
