#include "platform/afx/qt/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

// Read afresh at every call, unlike QSettings, whose process-wide cache would go on
// returning a value that could not be written as if the store held it.

namespace
{
bool IsSection(const QString& line)
{
    return line.startsWith('[') && line.endsWith(']');
}

// The file's lines; none when it exists but cannot be read.
std::optional<QStringList> ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// The line of entry in section, or -1; sectionEnd is the line after the section's last
// entry, -1 when it has none.
qsizetype Find(const QStringList& lines, const QString& section, const QString& entry,
               qsizetype& sectionEnd)
{
    bool inSection = false;
    sectionEnd = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        const QString line = lines[i].trimmed();
        if (IsSection(line))
        {
            inSection = line.mid(1, line.size() - 2).trimmed() == section;
            continue;
        }
        if (!inSection || line.isEmpty())
            continue;
        sectionEnd = i + 1;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == entry)
            return i;
    }
    return -1;
}

qsizetype SectionHeader(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        const QString line = lines[i].trimmed();
        if (IsSection(line) && line.mid(1, line.size() - 2).trimmed() == section)
            return i;
    }
    return -1;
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
    const auto lines = ReadLines(QString::fromStdString(path));
    if (!lines)
        return std::nullopt;
    qsizetype end = -1;
    const qsizetype i =
        Find(*lines, QString::fromStdString(section), QString::fromStdString(entry), end);
    if (i < 0)
        return std::nullopt;
    const QString line = (*lines)[i];
    return line.mid(line.indexOf('=') + 1).trimmed().toStdString();
}

bool AfxWriteProfile(const std::string& path, const std::string& section, const std::string& entry,
                     const std::string& value)
{
    const QString file = QString::fromStdString(path);
    auto lines = ReadLines(file);
    if (!lines)
        return false; // writing would lose what cannot be read
    const QString qSection = QString::fromStdString(section);
    const QString line = QString::fromStdString(entry) + '=' + QString::fromStdString(value);
    qsizetype end = -1;
    const qsizetype i = Find(*lines, qSection, QString::fromStdString(entry), end);
    if (i >= 0)
        (*lines)[i] = line;
    else if (const qsizetype header = SectionHeader(*lines, qSection); header >= 0)
        lines->insert(end >= 0 ? end : header + 1, line);
    else
    {
        if (!lines->isEmpty())
            lines->append(QString());
        lines->append('[' + qSection + ']');
        lines->append(line);
    }

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    out.write((lines->join('\n') + '\n').toUtf8());
    return out.commit();
}
