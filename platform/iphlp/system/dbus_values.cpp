/*
 * Turns what QtDBus hands back into plain QVariant values. PlainDbusValue unwraps variants and
 * passes containers to PlainArgument. PlainArgument walks each container and calls PlainDbusValue
 * again on every element, so nesting of any depth comes out plain.
 */
#include "system/dbus_values.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace
{

// asVariant() decodes basic types and hands containers on as QDBusArgument.
QVariant PlainArgument(const QDBusArgument& argument)
{
    switch (argument.currentType())
    {
    case QDBusArgument::MapType:
    {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd())
        {
            argument.beginMapEntry();
            // A key that is an object path becomes its path text. When two keys give the same
            // text, the later value replaces the earlier one.
            const QString key = DbusKeyText(PlainDbusValue(argument.asVariant()));
            map.insert(key, PlainDbusValue(argument.asVariant()));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType:
    {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd())
            list.push_back(PlainDbusValue(argument.asVariant()));
        argument.endArray();
        return list;
    }
    // A structure becomes a list of its fields in order, the same shape as an array.
    case QDBusArgument::StructureType:
    {
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields.push_back(PlainDbusValue(argument.asVariant()));
        argument.endStructure();
        return fields;
    }
    default:
        return PlainDbusValue(argument.asVariant());
    }
}

} // namespace

// A key that is not an object path takes QVariant's string form, so an integer key 3 becomes "3".
QString DbusKeyText(const QVariant& key)
{
    if (key.userType() == qMetaTypeId<QDBusObjectPath>())
        return key.value<QDBusObjectPath>().path();
    return key.toString();
}

QVariant PlainDbusValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return PlainArgument(value.value<QDBusArgument>());
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return PlainDbusValue(value.value<QDBusVariant>().variant());
    return value;
}
