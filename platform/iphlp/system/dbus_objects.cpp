/*
 * Decodes a GetManagedObjects reply by stepping through its QDBusArgument, keeping the properties
 * of the named interfaces only.
 */
#include "system/dbus_objects.h"
#include "system/dbus_values.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>

CResult<CDbusObjects> WalkManagedObjects(const QList<QVariant>& reply,
                                         const QStringList& interfaces)
{
    using Result = CResult<CDbusObjects>;
    if (reply.size() != 1 || reply.front().userType() != qMetaTypeId<QDBusArgument>())
        return Result::Failure(ERROR_GEN_FAILURE);
    // Walked by hand: only the wanted interfaces' properties are decoded, the rest (addresses,
    // routes, statistics) only stepped over, which keeps a read cheap with many devices.
    const QDBusArgument argument = reply.front().value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType)
        return Result::Failure(ERROR_GEN_FAILURE);
    CDbusObjects objects;
    argument.beginMap();
    while (!argument.atEnd())
    {
        argument.beginMapEntry();
        const QString objectPath = DbusKeyText(argument.asVariant());
        // A path gets an entry even when none of its interfaces is wanted, so such objects appear
        // with an empty interface map. A repeated path adds to the same entry.
        QMap<QString, QVariantMap>& entry = objects[objectPath];
        argument.beginMap();
        while (!argument.atEnd())
        {
            argument.beginMapEntry();
            const QString name = argument.asVariant().toString();
            // Read for every interface, to move past it; only a wanted interface is converted into
            // a plain map.
            const QVariant properties = argument.asVariant();
            if (interfaces.contains(name))
                entry.insert(name, PlainDbusValue(properties).toMap());
            argument.endMapEntry();
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return objects;
}
