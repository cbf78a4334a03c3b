#include "platform/afx/qt/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/afx/qt/profile_text.h"

// Read afresh at every call, unlike QSettings, whose process-wide cache would go on
// returning a value that could not be written as if the store held it.

namespace
{
// The file's bytes, as they are (no text mode: its CRs stay); empty when there is no file,
// none when it exists but cannot be read.
std::optional<std::string> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::string();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}
} // namespace

std::string AfxProfilePath(const std::string& vendor, const std::string& app)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (base + '/' + QString::fromStdString(vendor) + '/' + QString::fromStdString(app) +
            ".conf")
        .toStdString();
}

std::optional<std::string> AfxReadProfile(const std::string& path, const std::string& section,
                                          const std::string& entry)
{
    const auto text = ReadBytes(QString::fromStdString(path));
    if (!text)
        return std::nullopt;
    return AfxProfileTextValue(*text, section, entry);
}

bool AfxWriteProfile(const std::string& path, const std::string& section, const std::string& entry,
                     const std::string& value)
{
    const QString file = QString::fromStdString(path);
    const auto text = ReadBytes(file);
    if (!text)
        return false; // writing would lose what cannot be read
    const auto changed = AfxProfileTextWithValue(*text, section, entry, value);
    if (!changed)
        return false;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(changed->data(), static_cast<qint64>(changed->size()));
    return out.commit();
}
